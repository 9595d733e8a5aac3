#pragma once
// The push and pop animation of screens: a pushed screen fades in over the old one,
// a popped screen fades out over the new one, in 0.4 seconds.

#include "platform/ui/NavigationController.h"

namespace tavrine {

class TransitionCoordinator : public platform::ui::AnimatedTransitioning {
 public:
  using Operation = platform::ui::NavigationControllerDelegate::Operation;
  explicit TransitionCoordinator(Operation op = Operation::none) : operation(op) {}
  Operation operation;
  double transitionDuration(const platform::ui::TransitionContext&) const override { return 0.4; }
  void animateTransition(platform::ui::TransitionContext& context) override;
};

}  // namespace tavrine
