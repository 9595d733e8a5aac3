#include "platform/ui/ScreenHolder.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace platform::ui {

namespace {

bool holdsFocus(const QWidget* view) {
  QWidget* focus = QApplication::focusWidget();
  return focus && view && (focus == view || view->isAncestorOf(focus));
}

// The first control of `root` that Tab stops at.
QWidget* firstStop(QWidget* root) {
  int steps = 0;
  for (QWidget* w = root->nextInFocusChain(); w && w != root && ++steps < 5000; w = w->nextInFocusChain())
    if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        !w->focusProxy())
      return w;
  return nullptr;
}

}  // namespace

bool ScreenHolder::focusNextPrevChild(bool next) {
  // Asked as a child hides with the focus in it (a Tab pressed reaches here only from a shown control).
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus) && !focus->isVisible()) return true;
  return QWidget::focusNextPrevChild(next);
}

bool focusLeftBehind() {
  QWidget* focus = QApplication::focusWidget();
  return focus && !focus->isVisible();
}

namespace {

// While the focus is left behind in `leaving`: once it has gone, `leaving` leaves its
// parent (when `release`); after a second, `coming`'s first control takes it.
void handOver(QWidget* leaving, QWidget* coming, bool release) {
  if (!holdsFocus(leaving) || leaving->isVisible()) {
    if (release) leaving->setParent(nullptr);
    return;
  }
  QPointer<QWidget> view = leaving;
  QPointer<QWidget> parent = leaving->parentWidget();
  QPointer<QWidget> next = coming;
  auto* watch = new QObject(leaving);
  QPointer<QObject> watching = watch;
  const auto done = [view, parent, watching, release] {
    // Taken up again meanwhile (pushed anew), or gone with its screen: nothing to let go of.
    if (release && view && !view->isVisible() && parent && view->parentWidget() == parent) view->setParent(nullptr);
    if (watching) watching->deleteLater();
  };
  // Later, not as the focus changes: the view may be going, its controls with it.
  QObject::connect(qApp, &QApplication::focusChanged, watch, [watch, view, done](QWidget*, QWidget*) {
    QMetaObject::invokeMethod(watch, [view, done] {
      if (!holdsFocus(view)) done();
    }, Qt::QueuedConnection);
  });
  QTimer::singleShot(1000, watch, [view, next, done] {
    if (holdsFocus(view) && next && next->isVisible())
      if (QWidget* first = firstStop(next)) first->setFocus(Qt::OtherFocusReason);
    done();
  });
}

}  // namespace

void releaseView(QWidget* leaving, QWidget* coming) {
  if (leaving) handOver(leaving, coming, true);
}

void awaitFocus(QWidget* leaving, QWidget* coming) {
  if (leaving) handOver(leaving, coming, false);
}

void giveFocusBackTo(QWidget* view) {
  QWidget* focus = QApplication::focusWidget();
  if (!view) return;
  if (focus && focus->isVisible() && view->isAncestorOf(focus)) {
    // Hidden with its screen and shown with it again: no focus change for Qt to tell of.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(focus, &in);
    QAccessibleEvent told(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
    return;
  }
  // Left behind, or gone with the control that had it (a toolbar's item).
  if (focus && focus->isVisible()) return;
  QWidget* last = view->focusWidget();
  if (last && last->isVisible() && last->isEnabled()) last->setFocus(Qt::OtherFocusReason);
}

namespace {

constexpr const char* kFocusOnActivation = "platform.ui.focusOnActivation";

class FocusOnActivation final : public QObject {
 public:
  FocusOnActivation(QWidget* target, QWidget* leaving)
      : QObject(target), target_(target), leaving_(leaving), window_(target->window()) {
    setObjectName(QLatin1String(kFocusOnActivation));
    window_->installEventFilter(this);
  }
  ~FocusOnActivation() override {
    if (window_) window_->removeEventFilter(this);
  }
  void disarm() {
    if (window_) window_->removeEventFilter(this);
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::WindowActivate) return false;
    // Qt gives the keyboard to the window's own control as this event returns.
    QWidget* kept = window_->focusWidget();
    const bool stale = !kept || !kept->isVisible() || (leaving_ && (kept == leaving_ || leaving_->isAncestorOf(kept)));
    if (stale && target_ && target_->isVisible() && target_->isEnabled()) target_->setFocus(Qt::ActiveWindowFocusReason);
    disarm();
    return false;
  }

 private:
  QPointer<QWidget> target_;
  QPointer<QWidget> leaving_;
  QPointer<QWidget> window_;
};

}  // namespace

void placeFocusForActivation(QWidget* target, QWidget* leaving) {
  if (!target) return;
  target->setFocus(Qt::OtherFocusReason);
  if (target->isActiveWindow()) return;
  // One watch a window: the latest placing is the one that holds.
  for (QObject* child : target->window()->findChildren<QObject*>(QLatin1String(kFocusOnActivation)))
    if (auto* earlier = dynamic_cast<FocusOnActivation*>(child)) earlier->disarm();
  new FocusOnActivation(target, leaving);
}

namespace {

constexpr const char* kPlacingFocus = "platform.ui.placingFocus";

bool placingFocusIn(QWidget* window) { return focusBeingPlacedIn(window) != nullptr; }

class HoldFirstFocus final : public QObject {
 public:
  explicit HoldFirstFocus(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::WindowActivate) return false;
    window_->removeEventFilter(this);
    QWidget* placed = window_->focusWidget();
    if ((placed && placed->isVisible()) || !placingFocusIn(window_)) {
      deleteLater();
      return false;
    }
    // Qt looks for the window's first Tab stop as this event returns: there is none until it has.
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> stripped;
    for (QWidget* w : window_->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus) {
        stripped.emplace_back(w, w->focusPolicy());
        w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
      }
    QMetaObject::invokeMethod(this, [stripped = std::move(stripped)] {
      for (const auto& [w, policy] : stripped)
        if (w && w->focusPolicy() == Qt::FocusPolicy(policy & ~Qt::TabFocus)) w->setFocusPolicy(policy);
    }, Qt::QueuedConnection);
    QTimer::singleShot(1000, this, [this] {
      QWidget* focus = QApplication::focusWidget();
      if (window_->isActiveWindow() && !(focus && focus->isVisible()))
        if (QWidget* first = firstStop(window_)) first->setFocus(Qt::OtherFocusReason);
      deleteLater();
    });
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

QObject* focusBeingPlacedIn(QWidget* window) {
  if (!window) return nullptr;
  for (QObject* marker : window->findChildren<QObject*>(QLatin1String(kPlacingFocus)))
    if (auto* view = qobject_cast<QWidget*>(marker->parent()); view && view->isVisible()) return marker;
  return nullptr;
}

void markPlacingFocus(QObject* marker) {
  if (marker) marker->setObjectName(QLatin1String(kPlacingFocus));
}

void holdFirstFocus(QWidget* window) {
  if (window) new HoldFirstFocus(window);
}

}  // namespace platform::ui
