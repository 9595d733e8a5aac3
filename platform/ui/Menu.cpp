/*
 * Appends actions and submenus to a menu, each call returning the menu for chaining.
 */
#include "platform/ui/Menu.h"

namespace platform::ui {

Menu& Menu::add(MenuAction action) {
  children.push_back({std::move(action), nullptr});
  return *this;
}

Menu& Menu::add(Menu submenu) {
  children.push_back({std::nullopt, std::make_shared<Menu>(std::move(submenu))});
  return *this;
}

}  // namespace platform::ui
