// What a screen shows in its navigation bar: title, optional title view, left and right
// bar button items (the first right item sits at the trailing edge) and the search bar.
// The bar re-renders when the item changes. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ChangeObservers.h"

class QWidget;

namespace platform::ui {

class SearchBar;

class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string t);
  QWidget* titleView() const { return titleView_; }
  void setTitleView(QWidget* view);
  // What the back button of the screens pushed over this one says, in place
  // of this title (a screen titled with a record's name says what it is).
  const std::optional<std::string>& backButtonTitle() const { return backTitle_; }
  void setBackButtonTitle(std::optional<std::string> t) { backTitle_ = std::move(t); notify(); }

  const BarButtonItems& leftBarButtonItems() const { return left_; }
  const BarButtonItems& rightBarButtonItems() const { return right_; }
  void setLeftBarButtonItems(BarButtonItems items);
  void setRightBarButtonItems(BarButtonItems items);
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_[0]; }
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_[0]; }
  // First item with the tag among the left, or right, items.
  std::shared_ptr<BarButtonItem> leftItemWithTag(int tag) const;
  std::shared_ptr<BarButtonItem> rightItemWithTag(int tag) const;

  bool leftItemsSupplementBackButton() const { return supplementsBack_; }
  void setLeftItemsSupplementBackButton(bool v) { supplementsBack_ = v; notify(); }
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool v) { hidesBack_ = v; notify(); }

  SearchBar* searchBar() const { return searchBar_; }
  void setSearchBar(SearchBar* bar);

  int addObserver(std::function<void()> changed) { return observers_.add(std::move(changed)); }
  void removeObserver(int id) { observers_.remove(id); }

 private:
  void notify() { observers_.notify(); }

  std::string title_;
  std::optional<std::string> backTitle_;
  QWidget* titleView_ = nullptr;
  BarButtonItems left_, right_;
  bool supplementsBack_ = false, hidesBack_ = false;
  SearchBar* searchBar_ = nullptr;
  ChangeObservers observers_;
};

}  // namespace platform::ui
