/*
 * Keeps up to three controllers in a horizontal splitter and shows or hides their views. The
 * setters change the state (slots, collapsed flag, display mode) and then call layoutColumns,
 * which applies what isShowing answers. Before the view is loaded they only record state; loadView
 * builds the splitter and applies it.
 */
#include "platform/ui/SplitViewController.h"

#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace platform::ui {

void SplitViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, root);
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_);
  setView(root);
  layoutColumns();
}

void SplitViewController::setViewController(std::shared_ptr<ViewController> controller, Column column) {
  auto& slot = columns_[static_cast<int>(column)];
  if (slot == controller) return;
  if (slot) {
    if (slot->isViewLoaded()) slot->view()->setParent(nullptr);
    slot->removeFromParent();
  }
  slot = std::move(controller);
  if (slot) addChild(slot);
  layoutColumns();
}

ViewController* SplitViewController::viewController(Column column) const {
  return columns_[static_cast<int>(column)].get();
}

bool SplitViewController::isShowing(Column column) const {
  if (!columns_[static_cast<int>(column)]) return false;
  if (collapsed_) return column == collapsedShows_;
  if (column == Column::primary) return mode_ == DisplayMode::oneBesideSecondary;
  return true;
}

// Narrows the base class's list of all children to the columns showing, so appearance transitions
// are not passed to hidden ones.
std::vector<ViewController*> SplitViewController::appearanceChildren() const {
  std::vector<ViewController*> list;
  for (Column c : {Column::primary, Column::secondary, Column::inspector})
    if (isShowing(c)) list.push_back(viewController(c));
  return list;
}

void SplitViewController::layoutColumns() {
  if (!splitter_) return;
  for (int i = 0; i < 3; ++i) {
    auto& c = columns_[i];
    if (!c) continue;
    QWidget* w = c->view();
    // The index is clamped to what the splitter holds: a secondary put in first goes to min(1, 0)
    // = 0, and a primary that comes later to 0, ahead of it.
    if (w->parentWidget() != splitter_) splitter_->insertWidget(std::min(i, splitter_->count()), w);
    w->setVisible(isShowing(static_cast<Column>(i)));
  }
}

void SplitViewController::setCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  layoutColumns();
}

// The columns change at once; the seconds only delay the completion (0.25 gives 250 ms), which is
// dropped if this controller is destroyed first.
void SplitViewController::setPreferredDisplayMode(DisplayMode mode, double animationSeconds,
                                                  std::function<void()> completion) {
  mode_ = mode;
  layoutColumns();
  if (!completion) return;
  if (animationSeconds <= 0) {
    completion();
  } else {
    QTimer::singleShot(static_cast<int>(animationSeconds * 1000), this, std::move(completion));
  }
}

void SplitViewController::show(Column column) {
  if (collapsed_) {
    // mode_ is left alone, so expanding again returns to the earlier arrangement.
    collapsedShows_ = column;
  } else if (column == Column::primary) {
    mode_ = DisplayMode::oneBesideSecondary;
  }
  layoutColumns();
}

}  // namespace platform::ui
