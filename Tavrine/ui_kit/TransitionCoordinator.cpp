#include "Tavrine/ui_kit/TransitionCoordinator.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace tavrine {

namespace {
void fade(QWidget* view, double from, double to) {
  if (!view) return;
  auto* effect = new QGraphicsOpacityEffect(view);
  effect->setOpacity(from);
  view->setGraphicsEffect(effect);
  auto* anim = new QPropertyAnimation(effect, "opacity", view);
  anim->setDuration(400);
  anim->setStartValue(from);
  anim->setEndValue(to);
  QObject::connect(anim, &QPropertyAnimation::finished, view, [view, to] {
    // A screen that faded in keeps no effect; one that faded out stays hidden until shown.
    if (to >= 1) view->setGraphicsEffect(nullptr);
  });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}
}  // namespace

void TransitionCoordinator::animateTransition(platform::ui::TransitionContext& context) {
  switch (operation) {
    case Operation::push: fade(context.toView(), 0, 1); break;
    case Operation::pop:
      // The stack shows the destination at once; the leaving view fades above it.
      if (QWidget* from = context.fromView(); from && context.containerView()) {
        from->raise();
        fade(from, 1, 0);
      }
      break;
    case Operation::none: return;
  }
  context.completeTransition(true);
}

}  // namespace tavrine
