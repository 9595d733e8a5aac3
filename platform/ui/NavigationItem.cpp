#include "platform/ui/NavigationItem.h"

#include <algorithm>

#include <QVariant>
#include <QWidget>

namespace platform::ui {

namespace {
// Marks a screen's title view (set by NavigationItem, read by NavigationBar).
constexpr const char* kTitleViewMark = "platform.ui.navigationTitleView";
}  // namespace

void NavigationItem::setTitle(std::string t) { title_ = std::move(t); notify(); }
void NavigationItem::setTitleView(QWidget* view) {
  // The item's, not the bar's: a bar showing another screen keeps it for when this one returns.
  if (view) view->setProperty(kTitleViewMark, true);
  titleView_ = view;
  notify();
}
void NavigationItem::setLeftBarButtonItems(BarButtonItems items) { left_ = std::move(items); notify(); }
void NavigationItem::setRightBarButtonItems(BarButtonItems items) { right_ = std::move(items); notify(); }

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  setLeftBarButtonItems(item ? BarButtonItems{std::move(item)} : BarButtonItems{});
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  setRightBarButtonItems(item ? BarButtonItems{std::move(item)} : BarButtonItems{});
}

namespace {
std::shared_ptr<BarButtonItem> withTag(const BarButtonItems& items, int tag) {
  auto it = std::find_if(items.begin(), items.end(), [tag](const auto& b) { return b && b->tag() == tag; });
  return it == items.end() ? nullptr : *it;
}
}  // namespace

std::shared_ptr<BarButtonItem> NavigationItem::leftItemWithTag(int tag) const { return withTag(left_, tag); }
std::shared_ptr<BarButtonItem> NavigationItem::rightItemWithTag(int tag) const { return withTag(right_, tag); }

void NavigationItem::setSearchBar(SearchBar* bar) { searchBar_ = bar; notify(); }

}  // namespace platform::ui
