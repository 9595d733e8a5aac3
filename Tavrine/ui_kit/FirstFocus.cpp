#include "Tavrine/ui_kit/FirstFocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "platform/ui/CollectionView.h"

namespace tavrine {

namespace {

constexpr int kFocusTries = 50;

class FocusTries final : public QObject {
 public:
  FocusTries(QWidget* root, std::function<FocusTry()> attempt)
      : QObject(root), root_(root), attempt_(std::move(attempt)) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] { tryOnce(); });
    root->installEventFilter(this);
    // The user's presses in the root's window, from the next one on: the press that
    // brought the screen may still be on its way up the widgets.
    QMetaObject::invokeMethod(
        this, [this] { if (!ended_) QCoreApplication::instance()->installEventFilter(this); }, Qt::QueuedConnection);
    timer_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Once the user clicks or types in the window, the focus is theirs to place, and
    // so is the screen's answer to it: a late try would take it from that control.
    if (!ended_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == root_->window()) {
      // A key to the control a screen change left the focus on, hidden with its screen, is not
      // the user placing the focus: this screen's first control takes it now.
      if (event->type() == QEvent::KeyPress && !static_cast<QWidget*>(watched)->isVisible()) {
        tryOnce();
        return false;
      }
      end();
      return false;
    }
    if (!timer_.isActive() && !ended_ && watched == root_ && event->type() == QEvent::Show) timer_.start();
    if (!timer_.isActive() && !ended_ && watched == window_ && event->type() == QEvent::WindowActivate) {
      // Tried at once: Qt gives the focus to the window's first control (or to the one the
      // screen that left hid) only after telling the window it is active, and a screen reader
      // would hear that control before this screen's.
      timer_.start();
      tryOnce();
    }
    return false;
  }

 private:
  void tryOnce() {
    switch (attempt_()) {
      case FocusTry::done: end(); return;
      case FocusTry::again:
        if (++tries_ >= kFocusTries) end();
        return;
      case FocusTry::notShown:
        timer_.stop();
        watchWindow();
        return;
    }
  }

  // The window the root is in now, for its activation.
  void watchWindow() {
    QWidget* window = root_->window();
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window != root_ ? window : nullptr;
    if (window_) window_->installEventFilter(this);
  }

  void end() {
    ended_ = true;
    timer_.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    deleteLater();
  }

  QWidget* root_;
  QPointer<QWidget> window_;
  std::function<FocusTry()> attempt_;
  QTimer timer_;
  int tries_ = 0;
  bool ended_ = false;
};

}  // namespace

QObject* tryToFocusSoon(QWidget* root, std::function<FocusTry()> attempt) {
  if (!root) return nullptr;
  return new FocusTries(root, std::move(attempt));
}

bool focusFirstStopIn(QWidget* root, bool waitForRows) {
  if (!root || !root->isVisible()) return false;
  int steps = 0;
  for (QWidget* w = root->nextInFocusChain(); w && w != root && ++steps < 5000; w = w->nextInFocusChain()) {
    if (!root->isAncestorOf(w) || !w->isVisible() || !w->isEnabled()) continue;
    // The outermost list around it stands for its rows.
    platform::ui::CollectionView* list = nullptr;
    for (QWidget* p = w; p && p != root; p = p->parentWidget())
      if (auto* l = qobject_cast<platform::ui::CollectionView*>(p)) list = l;
    if (list) {
      // Its rows are still to come: wait for them rather than pass it by.
      if (list->indexPathsForVisibleItems().empty()) {
        if (waitForRows) return false;
        continue;
      }
      // A form's list hands the focus to its first control: given to the list, the list is told last.
      // A form without one is passed by, as Tab passes it.
      if (list->focusFirstControl()) return true;
      if (list->tabReachesEveryItem || !(list->focusPolicy() & Qt::TabFocus)) continue;
      list->setFocus(Qt::TabFocusReason);
      return true;
    }
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
    w->setFocus(Qt::TabFocusReason);
    return true;
  }
  return false;
}

}  // namespace tavrine
