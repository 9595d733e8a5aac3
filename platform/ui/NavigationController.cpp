#include "platform/ui/NavigationController.h"

#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/NavigationBar.h"

namespace platform::ui {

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
    if (auto d = std::exchange(done_, nullptr)) d();
  }

 private:
  QWidget *container_, *from_, *to_;
  bool animated_;
  std::function<void()> done_;
};
}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) setViewControllers({std::move(root)}, false);
}

void NavigationController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new NavigationBar(root);
  bar_->setBackAction([this] { popViewController(true); });
  pages_ = new QStackedWidget(root);
  toolbar_ = new QToolBar(root);
  layout->addWidget(bar_);
  layout->addWidget(pages_, 1);
  layout->addWidget(toolbar_);
  bar_->setVisible(!navBarHidden_);
  toolbar_->setVisible(!toolbarHidden_);
  setView(root);
  for (auto& c : stack_) pages_->addWidget(c->view());
  showTop();
}

NavigationBar* NavigationController::navigationBar() {
  view();
  return bar_;
}

QToolBar* NavigationController::toolbar() {
  view();
  return toolbar_;
}

std::vector<ViewController*> NavigationController::appearanceChildren() const {
  if (stack_.empty()) return {};
  return {stack_.back().get()};
}

void NavigationController::showTop() {
  if (!pages_ || stack_.empty()) {
    if (bar_) bar_->setItem(nullptr, std::nullopt);
    return;
  }
  ViewController* top = stack_.back().get();
  pages_->setCurrentWidget(top->view());
  std::optional<QString> back;
  if (stack_.size() > 1) {
    ViewController& behind = *stack_[stack_.size() - 2];
    std::string prev = behind.navigationItem().backButtonTitle().value_or(behind.title());
    back = prev.empty() ? QStringLiteral("Back") : QString::fromStdString(prev);
  }
  bar_->setItem(&top->navigationItem(), back);
}

void NavigationController::transition(ViewController* from, std::vector<std::shared_ptr<ViewController>> newStack,
                                      NavigationControllerDelegate::Operation op, bool animated) {
  view();
  std::vector<std::shared_ptr<ViewController>> removed;
  for (auto& c : stack_)
    if (std::find(newStack.begin(), newStack.end(), c) == newStack.end()) removed.push_back(c);
  for (auto& c : newStack)
    if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) {
      addChild(c);
      pages_->addWidget(c->view());
    }
  stack_ = std::move(newStack);
  ViewController* to = stack_.empty() ? nullptr : stack_.back().get();
  bool visible = appearance() == Appearance::appeared || appearance() == Appearance::appearing;
  auto delegate = delegate_.lock();

  auto finish = [this, from, to, removed, visible, animated, delegate] {
    showTop();
    if (visible && from != to) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    for (auto& c : removed) {
      if (c->isViewLoaded()) {
        pages_->removeWidget(c->view());
        c->view()->setParent(nullptr);
      }
      c->removeFromParent();
    }
    if (delegate && to) delegate->didShow(*this, *to, animated);
  };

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
  if (delegate && from && to && op != NavigationControllerDelegate::Operation::none)
    animator = delegate->animationController(*this, op, *from, *to);
  if (!animator) {
    finish();
    return;
  }
  pages_->setCurrentWidget(to->view());
  Context context(pages_, from->view(), to->view(), animated, finish);
  animator->animateTransition(context);
  context.completeTransition(true);  // an animator that forgot to finish must not wedge the stack
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  auto next = stack_;
  next.push_back(std::move(controller));
  transition(topViewController(), std::move(next), NavigationControllerDelegate::Operation::push, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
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
  auto it = std::find_if(stack_.begin(), stack_.end(), [&type](const auto& c) { return typeid(*c) == type; });
  if (it == stack_.end()) return std::nullopt;
  return popToViewController(it->get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  ViewController* from = topViewController();
  if (!isViewLoaded()) {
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
  navBarHidden_ = hidden;
  if (bar_) bar_->setVisible(!hidden);
}

void NavigationController::setToolbarHidden(bool hidden, bool /*animated*/) {
  toolbarHidden_ = hidden;
  if (toolbar_) toolbar_->setVisible(!hidden);
}

}  // namespace platform::ui
