// A stack of view controllers with a navigation bar showing the top one's navigation
// item and a toolbar. Push, pop, pop to a controller or to the first of a class, replace.
// GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/ui/ViewController.h"

class QToolBar;

namespace platform::ui {

class NavigationBar;
class PageStack;

// What a custom push or pop animation gets: the views, the container, and a call to make
// when the animation has finished.
class TransitionContext {
 public:
  virtual ~TransitionContext() = default;
  virtual QWidget* containerView() const = 0;
  virtual QWidget* fromView() const = 0;
  virtual QWidget* toView() const = 0;
  virtual bool isAnimated() const = 0;
  virtual void completeTransition(bool finished) = 0;
};

class AnimatedTransitioning {
 public:
  virtual ~AnimatedTransitioning() = default;
  virtual double transitionDuration(const TransitionContext& context) const = 0;
  virtual void animateTransition(TransitionContext& context) = 0;
};

class NavigationControllerDelegate {
 public:
  enum class Operation { none, push, pop };
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShow(NavigationController&, ViewController&, bool /*animated*/) {}
  virtual void didShow(NavigationController&, ViewController&, bool /*animated*/) {}
  // None means the standard transition.
  virtual std::shared_ptr<AnimatedTransitioning> animationController(NavigationController&, Operation,
                                                                     ViewController& /*from*/,
                                                                     ViewController& /*to*/) {
    return nullptr;
  }
};

class NavigationController : public ViewController {
  Q_OBJECT
 public:
  NavigationController() = default;
  explicit NavigationController(std::shared_ptr<ViewController> root);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  void pushViewController(std::shared_ptr<ViewController> controller, bool animated = true);
  // Returns the popped controller, or none at the root.
  std::shared_ptr<ViewController> popViewController(bool animated = true);
  std::vector<std::shared_ptr<ViewController>> popToViewController(ViewController* controller, bool animated = true);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated = true);
  // Pops to the first controller from the bottom whose class is exactly `type`; none
  // (nothing popped) when no such controller is in the stack.
  std::optional<std::vector<std::shared_ptr<ViewController>>> popToFirstViewController(const std::type_info& type,
                                                                                        bool animated = true);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);

  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }

  bool isNavigationBarHidden() const { return navBarHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);
  NavigationBar* navigationBar();
  QToolBar* toolbar();
  // The screen on top decides, as it does for Escape.
  bool windowCloseRequested() override { return topViewController() && topViewController()->windowCloseRequested(); }

 protected:
  void loadView() override;
  std::vector<ViewController*> appearanceChildren() const override;

 private:
  void transition(ViewController* from, std::vector<std::shared_ptr<ViewController>> newStack,
                  NavigationControllerDelegate::Operation op, bool animated);
  void showTop();

  std::vector<std::shared_ptr<ViewController>> stack_;
  // The control that had the keyboard as each screen was pushed, where that was outside the
  // screen under it (a menu command or a list of another panel opened it).
  std::map<const ViewController*, QPointer<QWidget>> openedFrom_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  bool navBarHidden_ = false, toolbarHidden_ = true;
  NavigationBar* bar_ = nullptr;
  PageStack* pages_ = nullptr;
  QToolBar* toolbar_ = nullptr;
};

}  // namespace platform::ui
