#include "Tavrine/ui_kit/PMAlertController.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "Tavrine/ui_kit/FirstFocus.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

namespace {
int rowHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->geometry().height() < 568 ? 40 : 62;
}

// Room kept between the card, or the edited field, and the mask's edges.
constexpr int kEdgeRoom = 12;

class Mask : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
  }
};
}  // namespace

PMAlertAction::PMAlertAction() : PMAlertAction(std::nullopt, PMAlertActionStyle::standard) {}

PMAlertAction::PMAlertAction(std::optional<std::string> title, PMAlertActionStyle style, std::function<void()> a)
    : action(std::move(a)), actionStyle(style) {
  connect(this, &QPushButton::clicked, this, &PMAlertAction::tapped);
  // Return acts on the focused action, as Space does, though the card is no dialog.
  setAutoDefault(true);
  if (title) setText(QString::fromStdString(*title));
  setFlat(true);
  const QColor colour = style == PMAlertActionStyle::destructive
                            ? QColor::fromRgb(platform::ui::namedColorOr("color_error", 0xd70015))
                            : palette().color(QPalette::WindowText);
  // Flat and borderless, so the keyboard's action is marked by the highlight instead of a ring.
  setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }"
                               " QPushButton:focus { background: palette(highlight); color: palette(highlighted-text); }")
                    .arg(colour.name()));
  addSeparator();
}

void PMAlertAction::addSeparator() {
  separator = new QWidget(this);
  separator->setAutoFillBackground(true);
  QPalette p = separator->palette();
  QColor grey(Qt::lightGray);
  grey.setAlphaF(0.2);
  p.setColor(QPalette::Window, grey);
  separator->setPalette(p);
  separator->setGeometry(8, 0, std::max(0, width() - 16), 1);
}

void PMAlertAction::tapped() {
  // The action outlives its button, which goes with the card before the delay is over.
  auto run = action;
  QTimer::singleShot(100, qApp, [run] {
    if (run) run();
  });
}

PMAlertController::PMAlertController(std::optional<std::string> title, std::optional<std::string> description,
                                     std::optional<QPixmap> image, PMAlertControllerStyle)
    : ALERT_STACK_VIEW_HEIGHT(rowHeight()) {
  modalPresentationStyle = platform::ui::PresentationStyle::overCurrentContext;
  modalTransitionStyle = platform::ui::ModalTransitionStyle::crossDissolve;
  auto* mask = new Mask;
  alertMaskBackground = mask;
  auto* maskLayout = new QVBoxLayout(mask);
  maskLayout->setContentsMargins(0, 0, 0, 0);
  // The card scrolls inside the mask only when the window is too small for it.
  scroller_ = new QScrollArea(mask);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  scroller_->setAutoFillBackground(false);
  scroller_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(kEdgeRoom, kEdgeRoom, kEdgeRoom, kEdgeRoom);
  alertView = new QWidget(content);
  alertView->setObjectName(QStringLiteral("alertCard"));
  alertView->setAttribute(Qt::WA_StyledBackground);
  alertView->setStyleSheet(QStringLiteral("#alertCard { background: palette(base); border-radius: 5px; }"));
  alertView->setFixedWidth(alertViewWidth);
  auto* shadow = new QGraphicsDropShadowEffect(alertView);
  shadow->setOffset(0, 0);
  shadow->setBlurRadius(16);
  shadow->setColor(QColor(0, 0, 0, 77));
  alertView->setGraphicsEffect(shadow);
  contentLayout->addWidget(alertView, 0, Qt::AlignCenter);
  scroller_->setWidget(content);
  content->setAutoFillBackground(false);  // the scroll area turned it on: the mask shows through
  maskLayout->addWidget(scroller_);
  auto* card = new QVBoxLayout(alertView);
  card->setContentsMargins(20, 16, 20, 8);
  headerView = new QWidget(alertView);
  auto* header = new QVBoxLayout(headerView);
  header->setContentsMargins(0, 0, 0, 0);
  alertImage = new QLabel(headerView);
  alertImage->setAlignment(Qt::AlignCenter);
  header->addWidget(alertImage);
  if (image) {
    alertImage->setPixmap(*image);
    headerViewHeight = image->height();
  } else {
    headerViewHeight = 0;
    headerView->setFixedHeight(0);
  }
  card->addWidget(headerView);
  alertTitle = new QLabel(alertView);
  alertTitle->setAlignment(Qt::AlignCenter);
  QFont f = alertTitle->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  alertTitle->setFont(f);
  alertTitle->setWordWrap(true);
  alertDescription = new QLabel(alertView);
  alertDescription->setAlignment(Qt::AlignCenter);
  alertDescription->setWordWrap(true);
  if (title) alertTitle->setText(QString::fromStdString(*title)); else alertTitle->hide();
  if (description) alertDescription->setText(QString::fromStdString(*description)); else alertDescription->hide();
  card->addWidget(alertTitle);
  card->addWidget(alertDescription);
  alertActionStackView = new QWidget(alertView);
  stack_ = new QBoxLayout(QBoxLayout::LeftToRight, alertActionStackView);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(0);
  card->addWidget(alertActionStackView);
  mask->installEventFilter(this);
  scroller_->viewport()->installEventFilter(this);
  setView(mask);
}

int PMAlertController::arrangedCount() const { return stack_->count(); }

void PMAlertController::layoutActionStack() {
  const int n = arrangedCount();
  if (n <= 2 && textFields.empty()) {
    actionStackIsHorizontal = true;
    alertActionStackViewHeight = ALERT_STACK_VIEW_HEIGHT;
    stack_->setDirection(QBoxLayout::LeftToRight);
  } else {
    actionStackIsHorizontal = false;
    alertActionStackViewHeight = ALERT_STACK_VIEW_HEIGHT * n;
    stack_->setDirection(QBoxLayout::TopToBottom);
  }
  alertActionStackView->setFixedHeight(alertActionStackViewHeight);
}

void PMAlertController::addAction(PMAlertAction* action) {
  action->setParent(alertActionStackView);
  stack_->addWidget(action);
  layoutActionStack();
  QPointer<PMAlertAction> guard(action);
  connect(action, &QPushButton::clicked, this, [this, guard] { dismissAlertController(guard); });
  action->installEventFilter(this);
}

void PMAlertController::addTextField(QLineEdit* field, std::function<void(QLineEdit&)> configure) {
  if (!field) field = new QLineEdit;
  field->setAlignment(Qt::AlignCenter);
  if (configure) configure(*field);
  field->setParent(alertActionStackView);
  stack_->addWidget(field);
  textFields.push_back(field);
  actionStackIsHorizontal = false;
  alertActionStackViewHeight = ALERT_STACK_VIEW_HEIGHT * arrangedCount();
  stack_->setDirection(QBoxLayout::TopToBottom);
  alertActionStackView->setFixedHeight(alertActionStackViewHeight);
  field->installEventFilter(this);
}

void PMAlertController::fieldReturned(QLineEdit* field) {
  // Return is done with the field. Its keyboard goes on to the card's next control, as Tab
  // would take it: a field that only let go of it left the window with no focus at all.
  moveFocusInCard(field, true);
}

void PMAlertController::moveFocusInCard(QWidget* from, bool forward) {
  // The chain is a ring: walking it from the control comes round within the card, never out
  // to the screen under the mask.
  for (QWidget* next = forward ? from->nextInFocusChain() : from->previousInFocusChain(); next && next != from;
       next = forward ? next->nextInFocusChain() : next->previousInFocusChain()) {
    if (!alertView->isAncestorOf(next) || !next->isVisible() || !next->isEnabled() ||
        (next->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
      continue;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return;
  }
}

void PMAlertController::animateDismissWithGravity(PMAlertActionStyle) {
  if (!gravityDismissAnimation || !alertView) return;
  // The card falls out of the window; widgets cannot spin, so it only falls.
  auto* fall = new QPropertyAnimation(alertView, "pos", alertView);
  fall->setDuration(400);
  fall->setEndValue(alertView->pos() + QPoint(0, view()->height()));
  fall->setEasingCurve(QEasingCurve::InQuad);
  fall->start(QAbstractAnimation::DeleteWhenStopped);
}

void PMAlertController::dismissAlertController(PMAlertAction* sender) {
  if (sender && sender->rebuildsTheOpenersRow) leavesWithAChoice = true;
  animateDismissWithGravity(sender ? sender->actionStyle : PMAlertActionStyle::standard);
  dismiss(true);
}

void PMAlertController::dismissAlertControllerFromBackgroundTap() {
  if (!dismissWithBackgroudTouch) return;
  animateDismissWithGravity(PMAlertActionStyle::standard);
  dismiss(true);
}

QPoint PMAlertController::alertOrigin() const {
  return alertView && alertMaskBackground ? alertView->mapTo(alertMaskBackground.data(), QPoint()) : QPoint();
}

bool PMAlertController::isTextField(const QWidget* widget) const {
  return widget && std::find(textFields.begin(), textFields.end(), widget) != textFields.end();
}

void PMAlertController::viewDidAppear(bool animated) {
  platform::ui::ViewController::viewDidAppear(animated);
  if (!focusObserver_)
    focusObserver_ = connect(qApp, &QApplication::focusChanged, this, &PMAlertController::focusMoved);
  // The keyboard goes into the card as it opens: what the user types at once goes into the
  // first field, else the first button takes Return. Tried again until the window is active:
  // a sheet that closed as it asked for the card gives its opener under the card the focus
  // back first.
  QPointer<QWidget> first = firstControl();
  if (!first) return;
  // Its ring shows at once, as a Tab's would: Qt's style rings the focus only in a window
  // the keyboard has moved in.
  const auto place = [](QWidget* control) {
    control->setFocus(Qt::OtherFocusReason);
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    control->update();
  };
  place(first);
  tryToFocusSoon(alertView, [first, place] {
    if (!first) return FocusTry::done;
    if (!first->isVisible() || !first->isActiveWindow()) return FocusTry::notShown;
    place(first);
    return FocusTry::done;
  });
}

QWidget* PMAlertController::firstControl() const {
  if (!textFields.empty()) return textFields.front();
  for (int i = 0; i < stack_->count(); ++i)
    if (auto* action = qobject_cast<PMAlertAction*>(stack_->itemAt(i)->widget()); action && action->isEnabled())
      return action;
  return nullptr;
}

void PMAlertController::viewDidDisappear(bool animated) {
  disconnect(focusObserver_);
  focusObserver_ = {};
  platform::ui::ViewController::viewDidDisappear(animated);
}

void PMAlertController::focusMoved(QWidget* from, QWidget* to) {
  if (isTextField(to)) {
    keyboardWillShow(to);
    return;
  }
  if (isTextField(from)) keyboardWillHide();
  // A button reached with Tab must not stay below the window's edge either.
  if (to && alertView && alertView->isAncestorOf(to)) {
    settleLayout();
    scroller_->ensureWidgetVisible(to, kEdgeRoom, kEdgeRoom);
  }
}

void PMAlertController::keyboardWillShow(QWidget* editedField) {
  keyboardHasBeenShown = true;
  if (!editedField || !scroller_) return;
  settleLayout();
  if (!tempFrameOrigin) tempFrameOrigin = alertOrigin();
  // A card that fits has nowhere to scroll; one that does not moves no more than
  // the field needs, so its title stays in view where it can.
  scroller_->ensureWidgetVisible(editedField, kEdgeRoom, kEdgeRoom);
}

void PMAlertController::settleLayout() {
  // Places are read from the widgets: a pending layout would give the old ones.
  if (auto* l = alertMaskBackground ? alertMaskBackground->layout() : nullptr) l->activate();
  if (!scroller_ || !scroller_->widget()) return;
  if (auto* l = scroller_->widget()->layout()) l->activate();
  // The scroll area sizes the card's holder on a queued request; ask it now.
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(scroller_, &request);
}

void PMAlertController::keyboardWillHide() {
  if (!keyboardHasBeenShown) return;
  if (tempFrameOrigin && scroller_) {
    QScrollBar* bar = scroller_->verticalScrollBar();
    bar->setValue(bar->value() + alertOrigin().y() - tempFrameOrigin->y());
    tempFrameOrigin.reset();
  }
  keyboardHasBeenShown = false;
}

void PMAlertController::keepFocusInView() {
  QWidget* focused = QApplication::focusWidget();
  if (!scroller_ || !alertView || !focused || !alertView->isAncestorOf(focused)) return;
  settleLayout();
  scroller_->ensureWidgetVisible(focused, kEdgeRoom, kEdgeRoom);
}

bool PMAlertController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && alertView &&
      alertView->isAncestorOf(static_cast<QWidget*>(watched))) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab and Backtab stay in the card while it shows: the form under the mask is out of reach.
    const bool backtab = key->key() == Qt::Key_Backtab ||
                         (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if ((key->key() == Qt::Key_Tab || backtab) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      moveFocusInCard(static_cast<QWidget*>(watched), !backtab);
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isTextField(static_cast<QWidget*>(watched))) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Taken here, so that the Return goes no further than the card: the screen under it has its own.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      fieldReturned(static_cast<QLineEdit*>(watched));
      return true;
    }
  }
  if (watched == alertMaskBackground && event->type() == QEvent::MouseButtonPress &&
      !QRect(alertOrigin(), alertView->size()).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    dismissAlertControllerFromBackgroundTap();
    return true;
  }
  if (scroller_ && watched == scroller_->viewport() && event->type() == QEvent::Resize) {
    // The window got shorter while a field was edited: the scroll area has laid
    // itself out by the time the queued call runs.
    QTimer::singleShot(0, this, [this] { keepFocusInView(); });
  }
  return platform::ui::ViewController::eventFilter(watched, event);
}

}  // namespace tavrine
