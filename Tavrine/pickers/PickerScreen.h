#pragma once
// What the picker screens share: the view of a search field, a directions line
// (and an optional hint line), the picker table and the bottom bar with Save and
// Close; and the search field wired to the base screen's search relay. GUI thread.

#include <QPointer>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/pickers/PickerTable.h"

class QLabel;
namespace platform::ui {
class SearchBar;
}

namespace tavrine {

struct PickerViews {
  QPointer<platform::ui::SearchBar> searchBar;
  QPointer<QLabel> directions;
  QPointer<QLabel> hint;  // only when asked for
  QPointer<PickerTable> table;
};

// The root widget of a picker; sets the screen's bottom bar.
QWidget* makePickerView(BaseViewController& screen, PickerViews& views, bool withHint);
// Typed text on the screen's search relay, cancel as the empty text.
void connectPickerSearch(BaseViewController& screen, platform::ui::SearchBar& searchBar);
// Save in the bar and the bottom bar; Close on the left.
void addPickerButtons(BaseViewController& screen, const std::string& title);

}  // namespace tavrine
