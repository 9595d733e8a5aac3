// A key press as screens see it (see ViewController::pressesBegan).
#pragma once

#include <string>

namespace platform::ui {

struct KeyPress {
  enum class Key { other, escape, returnKey, enter, tab, backspace, deleteKey, up, down, left, right, space };
  Key key = Key::other;
  std::string characters;  // the text the key types, without modifiers applied
  bool shift = false, control = false, alt = false, meta = false;

  bool isEscape() const { return key == Key::escape; }
  // Carriage return or line feed.
  bool isReturn() const { return key == Key::returnKey || key == Key::enter; }
};

}  // namespace platform::ui
