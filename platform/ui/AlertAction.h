// One button of an alert or action sheet. Qt-free value.
#pragma once

#include <functional>
#include <string>

namespace platform::ui {

struct AlertAction {
  enum class Style { defaultStyle, cancel, destructive };
  std::string title;
  Style style = Style::defaultStyle;
  std::function<void(const AlertAction&)> handler;  // empty: the button only closes the alert
  bool enabled = true;
  // The choice rebuilds the row of the control that opened the alert (its Delete removes
  // that row): the alert closes once the opener's list shows it, so that the keyboard comes
  // back on the row that now stands there, told once.
  bool rebuildsTheOpenersRow = false;
};

}  // namespace platform::ui
