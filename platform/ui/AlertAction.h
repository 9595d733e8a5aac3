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
};

}  // namespace platform::ui
