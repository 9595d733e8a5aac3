/*
 * Draws the waiting wheel and its two captioned holders, keeps a placed spinner in position, and
 * blocks a window's input behind an overlay. A holder from loadFromNib arrives with its wheel
 * turning and no text; placeSpinner then gives it a parent and a helper that follows the parent's
 * size. Overlays go through the one installed host, which hands out a token on display and needs
 * that token back to remove the overlay.
 */
#include "Tavrine/ui_kit/Spinners.h"
#include <QAccessibleWidget>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// A screen reader hears the wheel as a busy progress indicator, "Loading..." unless named otherwise
// (it holds the keyboard while the step it stands in waits for an answer).
class ActivityIndicatorAccessible : public QAccessibleWidget {
 public:
  explicit ActivityIndicatorAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return QString::fromStdString(platform::strings::localized("title_loading"));
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Set whether or not the wheel is turning.
    s.busy = true;
    return s;
  }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* activityIndicatorAccessible(const QString&, QObject* object) {
  if (auto* wheel = qobject_cast<ActivityIndicator*>(object)) return new ActivityIndicatorAccessible(wheel);
  return nullptr;
}

}  // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
  // The static's initialiser runs once per process, so the first wheel built registers the factory
  // for all later ones.
  static const bool told = [] {
    QAccessible::installFactory(activityIndicatorAccessible);
    return true;
  }();
  (void)told;
  setFixedSize(sizeHint());
}

void ActivityIndicator::startAnimating() {
  // A second start keeps the running timer: a new one would overwrite its id and leave the old one
  // impossible to stop. Twelve ticks of 80 ms make one turn in 0.96 s.
  if (!timer_) timer_ = startTimer(80);
}

void ActivityIndicator::stopAnimating() {
  if (timer_) killTimer(timer_);
  // Zero is what isAnimating reads as stopped. step_ is kept, so a restart goes on from the same
  // angle.
  timer_ = 0;
}

void ActivityIndicator::timerEvent(QTimerEvent*) {
  step_ = (step_ + 1) % 12;
  update();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  const double r = std::min(width(), height()) / 2.0;
  QColor color = palette().color(QPalette::WindowText);
  for (int i = 0; i < 12; ++i) {
    color.setAlphaF(0.15 + 0.85 * ((i + 12 - step_) % 12) / 11.0);
    p.setPen(QPen(color, r / 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
    p.rotate(30);
  }
}

// The wheel stands still until awakeFromNib starts it. The equal stretches above and below keep
// the wheel and text in the middle of the card.
TavrineSpinner::TavrineSpinner(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  activityIndicator = new ActivityIndicator(this);
  activityText = new QLabel(this);
  activityText->setAlignment(Qt::AlignCenter);
  activityText->setWordWrap(true);
  column->addStretch(1);
  column->addWidget(activityIndicator, 0, Qt::AlignHCenter);
  column->addWidget(activityText);
  column->addStretch(1);
}

// The result has no parent, so the caller owns it until it is given one, as placeSpinner does.
TavrineSpinner* TavrineSpinner::loadFromNib() {
  auto* spinner = new TavrineSpinner;
  spinner->awakeFromNib();
  return spinner;
}

void TavrineSpinner::awakeFromNib() {
  activityIndicator->startAnimating();
  activityText->clear();
}

void TavrineSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor card = palette().color(QPalette::Window);
  card.setAlphaF(0.92f);
  p.setBrush(card);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

HUDTavrineSpinner::HUDTavrineSpinner(QWidget* parent) : QWidget(parent) {
  column_ = new QVBoxLayout(this);
  activityIndicator = new ActivityIndicator(this);
  activityText = new QLabel(this);
  activityText->setAlignment(Qt::AlignCenter);
  activityText->setWordWrap(true);
  column_->addWidget(activityIndicator, 0, Qt::AlignHCenter);
  column_->addWidget(activityText);
}

HUDTavrineSpinner* HUDTavrineSpinner::loadFromNib() {
  auto* spinner = new HUDTavrineSpinner;
  spinner->awakeFromNib();
  return spinner;
}

// The column holds just the wheel and the text, so the layout's spacing is the gap between them.
int HUDTavrineSpinner::activityTextTopConstraint() const { return column_->spacing(); }
void HUDTavrineSpinner::setActivityTextTopConstraint(int points) { column_->setSpacing(points); }

void HUDTavrineSpinner::awakeFromNib() {
  activityIndicator->startAnimating();
  activityText->clear();
  setActivityTextTopConstraint(0);
}

namespace {

// Covers its window (following its size) and takes every click and key meant for it.
class WindowOverlay : public QWidget {
 public:
  WindowOverlay(QWidget* window, bool dimmed) : QWidget(window), dimmed_(dimmed) {
    setAttribute(Qt::WA_NoMousePropagation);
    setGeometry(window->rect());
    window->installEventFilter(this);
    // Keys go to the widget with the focus, not to whatever lies on top, so they are caught at the
    // application before that widget sees them.
    qApp->installEventFilter(this);
    // A child added to a window already on screen stays hidden until it is shown.
    show();
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!dimmed_) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 90));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      // A child without a layout doesn't follow its parent's size by itself.
      setGeometry(parentWidget()->rect());
      raise();
    }
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
      auto* target = qobject_cast<QWidget*>(watched);
      // Only keys for the covered window stop here; a dialog over it is a window of its own and
      // still gets its keys.
      if (target && target->window() == parentWidget()->window()) return true;
    }
    return false;
  }

 private:
  bool dimmed_;
};

class SpinnerPlacement : public QObject {
 public:
  // As the spinner's child, the helper is deleted with it, and Qt then drops its event filter from
  // the root.
  SpinnerPlacement(QWidget* spinner, QWidget* root) : QObject(spinner), spinner_(spinner) {
    root->installEventFilter(this);
    place(root);
  }
  void place(QWidget* root) {
    const QSize size(scaledPoints(180), scaledPoints(150));
    const QRect area = root->rect();
    const int centerX = area.center().x();
    // In a root 400 high the spinner's centre lies at 0.666667 * 200, rounded to 133.
    const int centerY = static_cast<int>(std::lround(0.666667 * (area.top() + area.height() / 2.0)));
    spinner_->setGeometry(QRect(QPoint(centerX - size.width() / 2, centerY - size.height() / 2), size));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && spinner_) place(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  QPointer<QWidget> spinner_;
};

// Holds a host at all times: a plain one at first use, and a fresh plain one when
// setBlockingOverlayHost is given null.
std::shared_ptr<BlockingOverlayHost>& installedHost() {
  static std::shared_ptr<BlockingOverlayHost> host = std::make_shared<BlockingOverlayHost>();
  return host;
}

}  // namespace

QWidget* BlockingOverlayHost::hostWindow(QWidget* view) const {
  if (!view) return nullptr;
  QWidget* window = view->window();
  // A window has no handle until it is created natively, so a view that was never shown gives null
  // here.
  return window && window->windowHandle() ? window : nullptr;
}

std::shared_ptr<void> BlockingOverlayHost::displayBlockingOverlay(QWidget* window, bool dimmed) {
  auto* overlay = new WindowOverlay(window, dimmed);
  QPointer<QWidget> guard(overlay);
  // The token owns only a guarded pointer: dropping it leaves the overlay up until the window, its
  // parent, is destroyed.
  return std::shared_ptr<void>(new QPointer<QWidget>(guard),
                               [](void* p) { delete static_cast<QPointer<QWidget>*>(p); });
}

void BlockingOverlayHost::removeBlockingOverlay(QWidget*, const std::shared_ptr<void>& overlay) {
  if (!overlay) return;
  // The guard is null when the window has already taken the overlay with it. Otherwise the overlay
  // stays in place until the event loop handles the deferred delete.
  if (QWidget* w = *static_cast<QPointer<QWidget>*>(overlay.get())) w->deleteLater();
}

// Ask again for each use rather than keep the reference: installing another host can destroy this
// one.
BlockingOverlayHost& blockingOverlayHost() { return *installedHost(); }

void placeSpinner(QWidget* spinner, QWidget* root) {
  // Changing the parent hides a widget, so show has to come after it.
  spinner->setParent(root);
  new SpinnerPlacement(spinner, root);
  spinner->show();
  spinner->raise();
}

void setBlockingOverlayHost(std::shared_ptr<BlockingOverlayHost> host) {
  installedHost() = host ? std::move(host) : std::make_shared<BlockingOverlayHost>();
}

}  // namespace tavrine
