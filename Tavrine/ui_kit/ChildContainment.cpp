/*
 * Moves child screens in and out of a parent, keeping the controller tree and the widget tree in
 * step. Adding follows one order: addChild, pin the view, then didMoveToParent; the cross-fade
 * delays that last call until its animation ends. Removal goes through detach. The adding
 * functions refuse a null child or one that still has a parent.
 */
#include "Tavrine/ui_kit/ChildContainment.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <algorithm>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace tavrine {

using platform::ui::ViewController;

namespace {
bool isChildOf(const ViewController& parent, const ViewController* child) {
  const auto& kids = parent.children();
  return std::any_of(kids.begin(), kids.end(), [child](const auto& c) { return c.get() == child; });
}

// Pins a view to all four edges of the area (a grid cell may hold several views).
void pin(QWidget* view, QWidget* area) {
  // An existing grid is reused. A widget holds only one layout, so where another kind is installed
  // the view is placed by geometry instead of getting a new grid.
  auto* grid = qobject_cast<QGridLayout*>(area->layout());
  if (!grid) {
    if (area->layout()) {
      view->setParent(area);
      view->setGeometry(area->rect());
      view->show();
      return;
    }
    grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
  }
  // Views share cell 0,0 and therefore overlap, which lets a new child lie over the old one or
  // fade in across it.
  grid->addWidget(view, 0, 0);
  view->show();
}

void detach(const ScreenPtr& child) {
  child->willMoveToParent(nullptr);
  if (child->isViewLoaded()) {
    child->view()->hide();
    // Unparenting takes the view out of the area's ownership, so destroying the area later won't
    // delete the child's widget.
    child->view()->setParent(nullptr);
  }
  child->removeFromParent();
}

void removeAllChildren(ViewController& parent) {
  // Loops over a copy, because detach removes each child from the parent's own list.
  auto kids = parent.children();
  for (auto& c : kids) detach(c);
}
}  // namespace

void embedChildViewController(ViewController& parent, const ScreenPtr& child) {
  if (!child || child->parentViewController()) return;
  parent.addChild(child);
  pin(child->view(), parent.view());
  child->didMoveToParent(&parent);
}

void addChildAndRemoveOthers(ViewController& parent, const ScreenPtr& child) {
  // Clearing first means a child already in this parent is detached and embedded afresh, and a
  // null child just empties the parent.
  removeAllChildren(parent);
  embedChildViewController(parent, child);
}

void addChildAndRemoveOthers(ViewController& parent, const ScreenPtr& child, QWidget* area) {
  if (!child || isChildOf(parent, child.get())) return;
  removeAllChildren(parent);
  if (child->parentViewController()) return;
  parent.addChild(child);
  pin(child->view(), area ? area : parent.view());
  child->didMoveToParent(&parent);
}

void addChildOverOthers(ViewController& parent, const ScreenPtr& child, QWidget* area) {
  if (!child || child->parentViewController()) return;
  parent.addChild(child);
  pin(child->view(), area ? area : parent.view());
  child->view()->raise();
  child->didMoveToParent(&parent);
}

void removeChildViewController(ViewController* child) {
  if (!child || !child->parentViewController()) return;
  // The shared pointer keeps the child alive through detach even if the parent held the last
  // reference.
  if (auto keep = child->weak_from_this().lock()) detach(keep);
}

void removeFromParentIfNeeded(ViewController& child) { removeChildViewController(&child); }

void crossFadeToChild(const ScreenPtr& child, ViewController& parent, QWidget* container) {
  // Taken before addChild: in an empty parent, the first child would afterwards be the new one,
  // which would then be faded out and detached.
  ScreenPtr old = parent.children().empty() ? nullptr : parent.children().front();
  if (!child || isChildOf(parent, child.get()) || child->parentViewController()) return;
  parent.addChild(child);
  pin(child->view(), container ? container : parent.view());
  auto fade = [](QWidget* w, double from, double to) {
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(from);
    w->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", w);
    anim->setDuration(400);
    anim->setStartValue(from);
    anim->setEndValue(to);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return anim;
  };
  auto* in = fade(child->view(), 0, 1);
  if (old && old->isViewLoaded()) fade(old->view(), 1, 0);
  QPointer<ViewController> parentGuard(&parent);
  std::weak_ptr<ViewController> weakChild = child, weakOld = old;
  // The weak references keep the 400 ms fade from prolonging either screen's life. Clearing the
  // effect at the end returns the child to normal drawing, and only then is the old child
  // detached.
  QObject::connect(in, &QPropertyAnimation::finished, [parentGuard, weakChild, weakOld] {
    auto c = weakChild.lock();
    if (!c || !parentGuard) return;
    c->view()->setGraphicsEffect(nullptr);
    c->didMoveToParent(parentGuard);
    if (auto o = weakOld.lock()) detach(o);
  });
}

ViewController* topViewController() {
  platform::ui::Window* key = platform::ui::Window::keyWindow();
  ViewController* root = key ? key->rootViewController() : nullptr;
  if (!root) return nullptr;
  if (auto* nav = dynamic_cast<platform::ui::NavigationController*>(root)) return nav->topViewController();
  if (root->presentedViewController()) return root->presentedViewController();
  // With no navigation or presented screen, the first direct child widget that is itself another
  // controller's view wins; otherwise the root is the answer.
  if (root->isViewLoaded())
    for (QObject* o : root->view()->children())
      if (auto* w = qobject_cast<QWidget*>(o))
        if (auto* vc = ViewController::owning(w); vc && vc != root && vc->view() == w) return vc;
  return root;
}

}  // namespace tavrine
