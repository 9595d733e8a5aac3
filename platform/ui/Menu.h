// Context and pop-up menus as data (Qt-free); MenuPresenter shows them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

struct MenuAction {
  std::string title;
  std::string symbolName;
  bool destructive = false;
  bool disabled = false;
  bool checked = false;
  std::function<void()> handler;
};

struct Menu {
  struct Element;
  std::string title;
  std::string symbolName;
  bool displaysInline = false;  // a group separated by lines instead of a submenu
  std::vector<Element> children;

  Menu& add(MenuAction action);
  Menu& add(Menu submenu);
};

struct Menu::Element {
  std::optional<MenuAction> action;
  std::shared_ptr<Menu> submenu;
};

}  // namespace platform::ui
