#pragma once
// The notice that a record is saved. GUI thread only.

#include <string>

class QWidget;

namespace tavrine {

// "<what> saved." on `window` for a few seconds, told to a screen reader as a notification.
// `whatKey`: the localization key of the record's kind ("common_tag", ...).
void showSavedNotice(QWidget* window, const std::string& whatKey);

}  // namespace tavrine
