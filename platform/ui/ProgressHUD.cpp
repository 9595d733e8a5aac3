/*
 * Draws a translucent card over a host widget, or in a small frameless window when there is no
 * host. show() fills the card and reveal() puts it on screen, at once or when the grace timer
 * fires; flash() adds a timer that hides it and reports back. The card, timers and completion are
 * shared by successive calls, so a new show() replaces what was up.
 */
#include "platform/ui/ProgressHUD.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/SymbolImage.h"

namespace platform::ui {

namespace {
QImage spinnerImage(int angle) {
  QImage img(36, 36, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 60), 4));
  p.drawEllipse(QRectF(4, 4, 28, 28));
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise. Negating the start makes a
  // growing angle turn clockwise: 30 gives a start of -480, with a fixed span of 1600 (100
  // degrees).
  p.drawArc(QRectF(4, 4, 28, 28), -angle * 16, 100 * 16);
  return img;
}
}  // namespace

ProgressHUD& ProgressHUD::shared() {
  // The HUD becomes a child of its host and is destroyed with it. The QPointer then reads null and
  // the next call builds a new one.
  static QPointer<ProgressHUD> hud;
  if (!hud) hud = new ProgressHUD;
  return *hud;
}

ProgressHUD::ProgressHUD() : QWidget(nullptr) {
  setAttribute(Qt::WA_NoSystemBackground);
  card_ = new QWidget(this);
  auto* layout = new QVBoxLayout(card_);
  layout->setContentsMargins(18, 16, 18, 16);
  layout->setSpacing(8);
  mark_ = new QLabel(card_);
  mark_->setAlignment(Qt::AlignCenter);
  label_ = new QLabel(card_);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  label_->setStyleSheet(QStringLiteral("color: white"));
  layout->addWidget(mark_, 0, Qt::AlignHCenter);
  layout->addWidget(label_);
  card_->setStyleSheet(QStringLiteral("background: transparent"));
  grace_ = new QTimer(this);
  grace_->setSingleShot(true);
  connect(grace_, &QTimer::timeout, this, &ProgressHUD::reveal);
  hideTimer_ = new QTimer(this);
  hideTimer_->setSingleShot(true);
  connect(hideTimer_, &QTimer::timeout, this, [this] {
    hide(true);
    if (auto done = std::exchange(completion_, nullptr)) done(true);
  });
  spin_ = new QTimer(this);
  spin_->setInterval(50);
  connect(spin_, &QTimer::timeout, this, [this] {
    // 30 degrees every 50 ms is twelve steps, or about 0.6 s a turn.
    spinAngle_ = (spinAngle_ + 30) % 360;
    mark_->setPixmap(QPixmap::fromImage(spinnerImage(spinAngle_)));
  });
  QWidget::hide();
}

void ProgressHUD::show(HUDContent content, QWidget* on) {
  // A flash still waiting is told false, as its content is being replaced. The member is emptied
  // before the call, so the same callback can't run twice.
  if (auto done = std::exchange(completion_, nullptr)) done(false);
  hideTimer_->stop();
  if (custom_) custom_->deleteLater();
  content_ = content;
  custom_ = content.customView;
  if (!on) on = QApplication::activeWindow();
  if (host_) host_->removeEventFilter(this);
  host_ = on;
  // Changing the parent hides a widget, even one already on screen, so reveal() has to show it
  // again.
  setParent(on, on ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint);
  if (on) on->installEventFilter(this);
  setAttribute(Qt::WA_TransparentForMouseEvents, allowsInteraction);

  spin_->stop();
  mark_->setVisible(true);
  label_->setText(QString::fromStdString(content.title));
  label_->setVisible(!content.title.empty());
  switch (content.kind) {
    case HUDContent::Kind::progress:
    case HUDContent::Kind::labeledProgress:
      mark_->setPixmap(QPixmap::fromImage(spinnerImage(0)));
      spin_->start();
      break;
    case HUDContent::Kind::label: mark_->setVisible(false); break;
    case HUDContent::Kind::success: mark_->setPixmap(QPixmap::fromImage(renderSymbol("checkmark", 36, Qt::white))); break;
    case HUDContent::Kind::error: mark_->setPixmap(QPixmap::fromImage(renderSymbol("xmark", 36, Qt::white))); break;
    case HUDContent::Kind::custom:
      mark_->setVisible(false);
      if (custom_) {
        custom_->setParent(card_);
        static_cast<QVBoxLayout*>(card_->layout())->insertWidget(0, custom_);
        custom_->show();
      }
      break;
  }
  // Set before the card is visible: isShowing() is already true during the grace period, and
  // reveal() relies on it.
  showing_ = true;
  if (gracePeriod > 0) {
    grace_->start(static_cast<int>(gracePeriod * 1000));
  } else {
    reveal();
  }
}

void ProgressHUD::reveal() {
  if (!showing_) return;
  place();
  QWidget::show();
  raise();
}

void ProgressHUD::place() {
  QSize area = host_ ? host_->size() : QSize(240, 180);
  card_->adjustSize();
  QSize card = card_->sizeHint().expandedTo(QSize(110, 90));
  // With a host the HUD covers all of it and centres the card: a 110 by 90 card in a 400 by 300
  // host lands at (145, 105). Without one the window shrinks to the card.
  if (host_) {
    setGeometry(QRect(QPoint(0, 0), area));
    card_->setGeometry(QRect(QPoint((area.width() - card.width()) / 2, (area.height() - card.height()) / 2), card));
  } else {
    resize(card);
    card_->setGeometry(QRect(QPoint(0, 0), card));
  }
}

void ProgressHUD::hide(bool /*animated*/) {
  // A grace timer left running would outlive the hide, so a task that ends early never flashes the
  // card.
  grace_->stop();
  spin_->stop();
  showing_ = false;
  QWidget::hide();
}

void ProgressHUD::flash(HUDContent content, double delay, QWidget* on, std::function<void(bool)> completion) {
  // show() must come first, since it clears the completion and stops the hide timer. The delay
  // counts from here, grace period included: 1.5 s with a grace of 0.5 s leaves the card up for
  // about 1 s.
  show(std::move(content), on);
  completion_ = std::move(completion);
  hideTimer_->start(static_cast<int>(delay * 1000));
}

void ProgressHUD::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (dimsBackground && host_) p.fillRect(rect(), QColor(0, 0, 0, 90));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 30, 30, 215));
  p.drawRoundedRect(card_->geometry(), 10, 10);
}

bool ProgressHUD::eventFilter(QObject* watched, QEvent* event) {
  // The HUD is a plain child outside any layout, so it has to follow the host's size itself.
  if (watched == host_ && event->type() == QEvent::Resize && isVisible()) place();
  return QWidget::eventFilter(watched, event);
}

}  // namespace platform::ui
