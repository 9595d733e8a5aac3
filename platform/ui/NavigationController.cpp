/*
 * Keeps a stack of view controllers and shows the top one's view between a navigation bar and a
 * bottom toolbar. Pushing, popping and, once the view is loaded, replacing the stack each work out
 * the new stack and hand it to transition(). That compares it with the current one, adds the new
 * pages, brackets the switch with appearance and delegate calls, and lets an animator run if the
 * delegate supplies one. Its last step calls showTop(), which points the pages and the bar at the
 * top screen, places the keyboard focus and then releases the screens that left.
 */
#include "platform/ui/NavigationController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScreenHolder.h"

namespace platform::ui {

// The pages of the stack, one shown, each over the whole area, sized as the largest
// of them asks. Unlike a stacked widget's, a page switch moves no focus: the coming
// screen places it (ScreenHolder.h).
class PageStack final : public ScreenHolder {
 public:
  explicit PageStack(QWidget* parent) : ScreenHolder(parent), layout_(new Pages(this)) {}
  void addWidget(QWidget* page) {
    layout_->addWidget(page);
    // A page added under the current one must not show through or take its place.
    if (page != current_) page->hide();
  }
  void removeWidget(QWidget* page) {
    layout_->removeWidget(page);
    // Leaves no current page, so that a later setCurrentWidget() with the same page shows it again
    // instead of returning early.
    if (current_ == page) current_ = nullptr;
  }
  void setCurrentWidget(QWidget* page) {
    if (current_ == page) return;
    QPointer<QWidget> old = current_;
    current_ = page;
    // Sized before it is shown, so the page does not first appear at an old size. The old page is
    // hidden last, which leaves no moment with an empty area.
    page->setGeometry(contentsRect());
    page->show();
    page->raise();
    if (old && old != page) old->hide();
  }

 private:
  class Pages final : public QLayout {
   public:
    explicit Pages(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its items, not their widgets; takeAt() passes an item's ownership to the
    // caller.
    ~Pages() override { qDeleteAll(items_); }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    // Qt walks a layout until it gets null, so an index out of range must answer null.
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[std::size_t(i)] : nullptr; }
    QLayoutItem* takeAt(int i) override {
      if (i < 0 || i >= count()) return nullptr;
      QLayoutItem* item = items_[std::size_t(i)];
      items_.erase(items_.begin() + i);
      return item;
    }
    // As a stacked layout: every page counts, shown or not.
    QSize sizeHint() const override {
      // Width and height are maximised separately: pages of 300x200 and 200x400 ask for 300x400. A
      // direction with the Ignored policy adds nothing.
      QSize size(0, 0);
      for (auto* item : items_)
        if (QWidget* w = item->widget()) {
          QSize hint = w->sizeHint();
          if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) hint.setWidth(0);
          if (w->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) hint.setHeight(0);
          size = size.expandedTo(hint);
        }
      return size;
    }
    QSize minimumSize() const override {
      QSize size(0, 0);
      for (auto* item : items_)
        if (QWidget* w = item->widget()) {
          const QSize hint = w->minimumSizeHint(), set = w->minimumSize();
          // An explicit minimum wins over the hint, even a smaller one: 120 set against a hint of
          // 200 gives 120. With nothing set (0) the hint counts, unless the policy is Ignored.
          QSize least(set.width() > 0 ? set.width() : hint.width(), set.height() > 0 ? set.height() : hint.height());
          if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) least.setWidth(set.width());
          if (w->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) least.setHeight(set.height());
          size = size.expandedTo(least);
        }
      return size;
    }
    void setGeometry(const QRect& r) override {
      QLayout::setGeometry(r);
      // Hidden pages are resized too, so each already has the right size when its turn comes.
      for (auto* item : items_)
        if (QWidget* w = item->widget()) w->setGeometry(r);
    }

   private:
    std::vector<QLayoutItem*> items_;
  };

  Pages* layout_;
  QPointer<QWidget> current_;
};

namespace {
class Context final : public TransitionContext {
 public:
  Context(QWidget* container, QWidget* from, QWidget* to, bool animated, std::function<void()> done)
      : container_(container), from_(from), to_(to), animated_(animated), done_(std::move(done)) {}
  QWidget* containerView() const override { return container_; }
  QWidget* fromView() const override { return from_; }
  QWidget* toView() const override { return to_; }
  bool isAnimated() const override { return animated_; }
  void completeTransition(bool) override {
    // The callback is taken out before it runs, so a second or nested completion does nothing.
    if (auto d = std::exchange(done_, nullptr)) d();
  }

 private:
  QWidget *container_, *from_, *to_;
  bool animated_;
  std::function<void()> done_;
};
// Escape on the bar's buttons (or the bottom toolbar's) does what Escape does in the screen on
// top: the bars stand beside the screen's view, so their keys would pass it by.
class EscapeToTop final : public QObject {
 public:
  EscapeToTop(QObject* parent, std::function<QWidget*()> top) : QObject(parent), top_(std::move(top)) {}

 protected:
  // A key press that a button leaves unhandled travels up to the bar, where this filter sees it
  // first. It sends a copy to the top screen's view and stops the original; with no visible view
  // the key goes on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
        if (QWidget* view = top_(); view && view->isVisible()) {
          QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
          QApplication::sendEvent(view, &copy);
          return true;
        }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<QWidget*()> top_;
};
}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  // The view is not loaded yet, so this only stores the root and makes it a child.
  if (root) setViewControllers({std::move(root)}, false);
}

void NavigationController::loadView() {
  auto* root = new ScreenHolder;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new NavigationBar(root);
  bar_->setBackAction([this] { popViewController(true); });
  pages_ = new PageStack(root);
  toolbar_ = new QToolBar(root);
  layout->addWidget(bar_);
  layout->addWidget(pages_, 1);
  layout->addWidget(toolbar_);
  // Visibility asked for before the view existed was kept in the flags and is applied here.
  bar_->setVisible(!navBarHidden_);
  toolbar_->setVisible(!toolbarHidden_);
  // The top screen is looked up at each key press, since the stack changes after the filter is
  // installed.
  auto* escape = new EscapeToTop(root, [this]() -> QWidget* {
    ViewController* top = topViewController();
    return top && top->isViewLoaded() ? top->view() : nullptr;
  });
  bar_->installEventFilter(escape);
  toolbar_->installEventFilter(escape);
  setView(root);
  // Calling view() here loads every screen of the stack, not just the top one.
  for (auto& c : stack_) pages_->addWidget(c->view());
  showTop();
}

NavigationBar* NavigationController::navigationBar() {
  // Called for its effect: it loads the view, and with it the bar that is returned.
  view();
  return bar_;
}

QToolBar* NavigationController::toolbar() {
  view();
  return toolbar_;
}

std::vector<ViewController*> NavigationController::appearanceChildren() const {
  if (stack_.empty()) return {};
  // Only the top screen takes part in this controller's own appearing and disappearing.
  return {stack_.back().get()};
}

void NavigationController::showTop() {
  if (!pages_ || stack_.empty()) {
    // The bar holds the item by plain pointer, so it must let go of it before the last controller
    // is released.
    if (bar_) bar_->setItem(nullptr, std::nullopt);
    return;
  }
  ViewController* top = stack_.back().get();
  pages_->setCurrentWidget(top->view());
  std::optional<QString> back;
  if (stack_.size() > 1) {
    ViewController& behind = *stack_[stack_.size() - 2];
    // The screen behind names the back button: its backButtonTitle if set, otherwise its title,
    // and Back if that text is empty. A screen alone on the stack gets no back button.
    std::string prev = behind.navigationItem().backButtonTitle().value_or(behind.title());
    back = prev.empty() ? QStringLiteral("Back") : QString::fromStdString(prev);
  }
  bar_->setItem(&top->navigationItem(), back);
  titleHostWindow();
}

void NavigationController::transition(ViewController* from, std::vector<std::shared_ptr<ViewController>> newStack,
                                      NavigationControllerDelegate::Operation op, bool animated) {
  // Loads the view if needed, so that bar_ and pages_ exist from here on.
  view();
  std::vector<std::shared_ptr<ViewController>> removed;
  // Back to a screen shown before (a pop): the control it last had takes the keyboard again.
  const bool returning = !newStack.empty() && newStack.back().get() != from &&
                         std::find(stack_.begin(), stack_.end(), newStack.back()) != stack_.end();
  // A screen opened with the keyboard outside the one under it (a menu command over another
  // panel's list) gives it back there as it goes, not to the control last focused under it.
  QPointer<QWidget> openedFrom;
  // Read before the loop below erases the entry of a screen that is leaving.
  if (returning && from)
    if (auto it = openedFrom_.find(from); it != openedFrom_.end()) openedFrom = it->second;
  // Noted before pages are added or switched, which can move the focus.
  QWidget* focusBefore = QApplication::focusWidget();
  for (auto& c : stack_)
    if (std::find(newStack.begin(), newStack.end(), c) == newStack.end()) {
      removed.push_back(c);
      openedFrom_.erase(c.get());
    }
  for (auto& c : newStack)
    if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) {
      // Remembered only for the new top screen, and only if the focus was visible, in this window
      // and outside the screen being covered. Focus inside that screen needs no entry:
      // giveFocusBackTo() deals with it on return.
      if (!returning && from && from->isViewLoaded() && c == newStack.back() && focusBefore && focusBefore->isVisible() &&
          focusBefore->window() == view()->window() && !from->view()->isAncestorOf(focusBefore))
        openedFrom_[c.get()] = focusBefore;
      addChild(c);
      pages_->addWidget(c->view());
    }
  // From here on topViewController() and showTop() see the new stack, while `from` still points at
  // the old top.
  stack_ = std::move(newStack);
  ViewController* to = stack_.empty() ? nullptr : stack_.back().get();
  // Appearance calls are passed on only while this controller is itself on screen or coming on.
  bool visible = appearance() == Appearance::appeared || appearance() == Appearance::appearing;
  auto delegate = delegate_.lock();

  // The copy of `removed` keeps the departing controllers alive through the whole step, so `from`
  // stays usable even when it was popped.
  auto finish = [this, from, to, removed, visible, animated, delegate, returning, openedFrom] {
    // Comes first, so the bar has left the old screen's item before that screen is released below.
    showTop();
    if (returning && to && to->isViewLoaded() && to->view()->isVisible()) {
      QWidget* focus = QApplication::focusWidget();
      // The remembered widget gets the keyboard only if no visible widget has it and the
      // remembered one can still take it in the same window; otherwise the returning screen places
      // the focus.
      if ((!focus || !focus->isVisible()) && openedFrom && openedFrom->isVisible() && openedFrom->isEnabled() &&
          openedFrom->window() == to->view()->window())
        openedFrom->setFocus(Qt::OtherFocusReason);
      else
        giveFocusBackTo(to->view());
    }
    // A screen pushed over another: the one under it stays, its focus left behind for the new one.
    if (from && from != to && from->isViewLoaded() && to &&
        std::none_of(removed.begin(), removed.end(), [from](const auto& c) { return c.get() == from; }))
      awaitFocus(from->view(), to->view());
    // Closes what beginAppearanceTransition() opened below; both sides test the same conditions,
    // so the calls stay paired.
    if (visible && from != to) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    for (auto& c : removed) {
      if (c->isViewLoaded()) {
        pages_->removeWidget(c->view());
        // The view is released before its controller leaves the parent, with the new top's view
        // passed along when there is one.
        releaseView(c->view(), to ? to->view() : nullptr);
      }
      c->removeFromParent();
    }
    if (delegate && to) delegate->didShow(*this, *to, animated);
  };

  // The top stays when only screens under it change. Pages and the back button are still brought
  // up to date, but no screen appears or disappears.
  if (from == to) {
    finish();
    return;
  }
  if (delegate && to) delegate->willShow(*this, *to, animated);
  if (visible) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  std::shared_ptr<AnimatedTransitioning> animator;
  // A custom animation needs a screen on each side, so filling an empty stack or emptying it
  // switches directly.
  if (delegate && from && to && op != NavigationControllerDelegate::Operation::none)
    animator = delegate->animationController(*this, op, *from, *to);
  if (!animator) {
    finish();
    return;
  }
  // The animator starts with the coming page already shown, sized and on top.
  pages_->setCurrentWidget(to->view());
  // The context lives only as long as this call, so an animator must not use it after
  // animateTransition() returns.
  Context context(pages_, from->view(), to->view(), animated, finish);
  animator->animateTransition(context);
  context.completeTransition(true);  // an animator that forgot to finish must not wedge the stack
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  // A controller can stand on the stack only once; pushing it again, or pushing null, does
  // nothing.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  auto next = stack_;
  next.push_back(std::move(controller));
  transition(topViewController(), std::move(next), NavigationControllerDelegate::Operation::push, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root is never popped this way.
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  auto next = stack_;
  next.pop_back();
  transition(popped.get(), std::move(next), NavigationControllerDelegate::Operation::pop, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(ViewController* controller,
                                                                                      bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [controller](const auto& c) { return c.get() == controller; });
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  // Both halves are copied before transition() replaces stack_. From A, B, C, D, popping to B
  // returns C, D and leaves A, B. A controller that is on top already, or not on the stack, gives
  // an empty result and no change.
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  std::vector<std::shared_ptr<ViewController>> next(stack_.begin(), it + 1);
  transition(topViewController(), std::move(next), NavigationControllerDelegate::Operation::pop, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

std::optional<std::vector<std::shared_ptr<ViewController>>> NavigationController::popToFirstViewController(
    const std::type_info& type, bool animated) {
  // Searches from the root up and compares the exact dynamic type, so a subclass does not match.
  // No match gives nullopt, while a match already on top gives an empty list.
  auto it = std::find_if(stack_.begin(), stack_.end(), [&type](const auto& c) { return typeid(*c) == type; });
  if (it == stack_.end()) return std::nullopt;
  return popToViewController(it->get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  ViewController* from = topViewController();
  if (!isViewLoaded()) {
    // Without a view there are no pages to change or appearance calls to make; loadView() adds the
    // pages later. The old children are detached first, so a controller in both lists ends up
    // attached.
    for (auto& c : stack_) c->removeFromParent();
    stack_ = std::move(controllers);
    for (auto& c : stack_) addChild(c);
    return;
  }
  transition(from, std::move(controllers),
             from ? NavigationControllerDelegate::Operation::push : NavigationControllerDelegate::Operation::none,
             animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
  // The flag is kept even when the bar does not exist yet, for loadView() to apply.
  navBarHidden_ = hidden;
  if (bar_) bar_->setVisible(!hidden);
}

void NavigationController::setToolbarHidden(bool hidden, bool /*animated*/) {
  toolbarHidden_ = hidden;
  if (toolbar_) toolbar_->setVisible(!hidden);
}

}  // namespace platform::ui
