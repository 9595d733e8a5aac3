/*
 * Builds the banner and keeps its text, spinner, colours and spoken name in step. Mouse and hover
 * events reach the inner content widget and come back through an event filter, while keys and
 * focus belong to the banner itself. Click, key and screen reader press all end in
 * didTapScopeNotice(), which passes the tap to the delegate if it still exists. The spoken name is
 * derived from the label's text and from whether the spinner is hidden, so both have to be updated
 * before a name change is announced.
 */
#include "Tavrine/ui_kit/controls/KeysInScopeView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {
// Width of the ring and also of the margin kept free for it round the content; the two must match,
// or the content would cover part of the ring.
constexpr int kFocusRing = 2;

void paintScopeBackground(QWidget& view, const QColor& color) {
  // A plain child widget does not fill itself with its palette's Window colour unless this is set.
  view.setAutoFillBackground(true);
  QPalette p = view.palette();
  p.setColor(QPalette::Window, color);
  view.setPalette(p);
}

// What the notice says: its count, or, while the keys are still counted, that it is loading
// ("Keys selected: Loading..."), not a title without its number.
QString spokenNotice(const KeysInScopeView* view) {
  if (!view->scopeNotice) return {};
  const QString shown = view->scopeNotice->text().trimmed();
  // isHidden() tells whether the spinner itself was hidden, so the answer is right even while the
  // whole banner is not on screen; isVisible() would be false then.
  const bool counting = view->loadingIndicator && !view->loadingIndicator->isHidden();
  return counting ? shown + QLatin1Char(' ') + QString::fromStdString(platform::strings::localized("common_loading")) : shown;
}

// A screen reader hears the notice as a button that says the count ("Keys selected: 5").
class KeysInScopeAccessible : public QAccessibleWidget {
 public:
  explicit KeysInScopeAccessible(KeysInScopeView* view) : QAccessibleWidget(view, QAccessible::Button) {}
  QString text(QAccessible::Text t) const override {
    auto* view = static_cast<KeysInScopeView*>(widget());
    // A name set on the widget wins; the notice is spoken when there is none.
    if (t == QAccessible::Name && view->accessibleName().isEmpty() && view->scopeNotice) return spokenNotice(view);
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<KeysInScopeView*>(widget())->didTapScopeNotice();
    else QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* keysInScopeAccessible(const QString&, QObject* object) {
  auto* view = qobject_cast<KeysInScopeView*>(object);
  // Qt offers the factory other objects too; null leaves them to the other factories.
  return view ? new KeysInScopeAccessible(view) : nullptr;
}
}  // namespace

KeysInScopeView::KeysInScopeView(QWidget* parent) : QWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(kFocusRing, kFocusRing, kFocusRing, kFocusRing);
  contentView = new QWidget(this);
  contentView->setObjectName(QStringLiteral("keysInScopeContent"));
  outer->addWidget(contentView);
  auto* row = new QHBoxLayout(contentView);
  const int margin = scaledPoints(10);
  // The ring's margin is taken from the notice's own, so that the text stays where it stood.
  row->setContentsMargins(margin - kFocusRing, scaledPoints(6) - kFocusRing, margin - kFocusRing,
                          scaledPoints(6) - kFocusRing);
  scopeNotice = new TavrineLabel(contentView);
  scopeNotice->setObjectName(QStringLiteral("scopeNotice"));
  // Keeps Qt from guessing: a notice that happens to contain markup is shown as it is written.
  scopeNotice->setTextFormat(Qt::PlainText);
  scopeNotice->setWordWrap(true);
  row->addWidget(scopeNotice, 1);
  loadingIndicator = new ActivityIndicator(contentView);
  loadingIndicator->setFixedSize(scaledPoints(20), scaledPoints(20));
  loadingIndicator->hide();
  row->addWidget(loadingIndicator);
  contentView->setCursor(Qt::PointingHandCursor);
  // Makes Qt send the HoverEnter and HoverLeave events that eventFilter() waits for.
  contentView->setAttribute(Qt::WA_Hover);
  contentView->installEventFilter(this);
  // The banner takes the focus from the Tab key and not from a click, so clicking it draws no
  // ring.
  setFocusPolicy(Qt::TabFocus);
  paintScopeBackground(*contentView, systemBackgroundColor());
  // A static local is initialised once, so the factory is installed with the first banner and not
  // again for later ones.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(keysInScopeAccessible);
    return true;
  }();
  (void)factoryInstalled;
}

void KeysInScopeView::setScopeNotice(const std::string& text, bool loading) {
  // Taken before the label and spinner change, to be compared with the new wording at the end.
  const QString before = spokenNotice(this);
  // The label inside is read as the notice is: with its count, or that it is counted.
  const QString shown = QString::fromStdString(text);
  scopeNotice->setAccessibleName(
      loading ? shown.trimmed() + QLatin1Char(' ') + QString::fromStdString(platform::strings::localized("common_loading"))
              : shown.trimmed());
  scopeNotice->setText(shown);
  if (loading) {
    loadingIndicator->show();
    loadingIndicator->startAnimating();
  } else {
    loadingIndicator->stopAnimating();
    loadingIndicator->hide();
  }
  // Announces a change of wording, such as from loading to a count of 5; setting the same text and
  // state again stays silent.
  if (spokenNotice(this) != before) {
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
  }
}

void KeysInScopeView::didTapScopeNotice() {
  // The delegate is held weakly: once its owner has let it go, a tap does nothing.
  if (auto d = delegate.lock()) d->didClickOnScopeNotice();
}

void KeysInScopeView::didHoverOverScopeNotice(bool began) {
  // When the pointer leaves, the banner returns to its own background if one was set, else to the
  // system's.
  paintScopeBackground(*contentView, began ? kitColor("color_highlighted_cell")
                                      : newBackgroundColor.value_or(systemBackgroundColor()));
}

void KeysInScopeView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The ring depends on hasFocus(), so gaining or losing the focus needs a repaint.
  update();
}

void KeysInScopeView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void KeysInScopeView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!hasFocus()) return;
  // The focus ring, in the margin left round the notice for it.
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusRing));
  // A pen is centred on its path, so the rectangle is drawn in by half the pen's width. In a
  // banner 100 wide the path runs from 1 to 99 and the stroke fills 0 to 2 and 98 to 100.
  painter.drawRect(QRectF(rect()).adjusted(kFocusRing / 2.0, kFocusRing / 2.0, -kFocusRing / 2.0, -kFocusRing / 2.0));
}

bool KeysInScopeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == contentView) {
    switch (event->type()) {
      case QEvent::HoverEnter: didHoverOverScopeNotice(true); break;
      case QEvent::HoverLeave: didHoverOverScopeNotice(false); break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) didTapScopeNotice();
        // A release of whichever button stops here, though the left one alone counts as a tap.
        return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void KeysInScopeView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    didTapScopeNotice();
    return;
  }
  // Other keys go to the base class, which ignores them so that the parent can handle them.
  QWidget::keyPressEvent(event);
}

}  // namespace tavrine
