/*
 * Makes plain widgets respond to mouse, keyboard and screen reader as buttons do, and places
 * widgets in grid layouts. addTapGesture attaches a TapRecognizer to the view as child and event
 * filter; a click, Space or Return, the accessible press action and pressTapTarget all end in its
 * fire(), which calls the target's method by name. The parts share state through dynamic
 * properties on the view: the tap and choice functions write them, and TapTargetAccessible derives
 * role and state from them. openCardsByKeyboard leads a collection view's item activation into the
 * same tap.
 */
#include "Tavrine/shared/ui/ViewExtensions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>

#include "Tavrine/shared/ui/AppColors.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

namespace tavrine {

namespace {

constexpr const char* kTapTarget = "tavrine.tapTarget";
// The focus policy from before the view became a target, put back by removeAllGestureRecognizers.
constexpr const char* kPolicyBefore = "tavrine.tapFocusPolicyBefore";
// Unset means the view is a plain button; once set, even to false, it is heard as a radio button
// or check box.
constexpr const char* kChoiceChecked = "tavrine.tapChoiceChecked";
constexpr const char* kChoiceIsTick = "tavrine.tapChoiceIsTick";

// The keyboard's focus on a tap target: a ring over it, since the view itself
// (a card, a label, an image) draws none.
class TapFocusFrame : public QWidget {
 public:
  // A child of the view lying over its content, so it must let the mouse through, or clicks would
  // land on the ring.
  explicit TapFocusFrame(QWidget* view) : QWidget(view) {
    setObjectName(QStringLiteral("tapFocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the whole stroke inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
};

// Owned by the view it watches and found again by a dynamic_cast over the view's children, so it
// must stay a direct child.
class TapRecognizer : public QObject {
 public:
  // Without a target the method is called on the view itself.
  TapRecognizer(QWidget* view, QObject* target, const char* member)
      : QObject(view), target_(target ? target : view), member_(member) {}

  void fire() {
    // The target may be destroyed before the view; the QPointer is then null and the tap does
    // nothing. The method must be known to Qt's meta-object system, as a slot or invokable, and
    // callable without arguments.
    if (target_) QMetaObject::invokeMethod(target_, member_.constData());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* view = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // As on a button, letting go outside the view cancels the tap. The event still goes on to
        // the view.
        if (mouse->button() == Qt::LeftButton && view->rect().contains(mouse->position().toPoint())) fire();
        break;
      }
      case QEvent::KeyPress: {
        // Space and Return act, as on a button; arrows and the rest go on to the view's owners.
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, which must not count as a modifier here.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            view->isEnabled()) {
          // A held key taps once; its repeats are swallowed too, so they do not reach the parent
          // widgets.
          if (!key->isAutoRepeat()) fire();
          return true;
        }
        break;
      }
      case QEvent::FocusIn: showFrame(view, true); break;
      case QEvent::FocusOut:
      case QEvent::Hide: showFrame(view, false); break;
      case QEvent::Resize:
        // The ring is in no layout, so it has to follow the view's size by hand.
        if (frame_) frame_->setGeometry(view->rect());
        break;
      default: break;
    }
    return false;
  }

 private:
  void showFrame(QWidget* view, bool on) {
    if (!on) {
      if (frame_) frame_->hide();
      return;
    }
    // Made at the first focus, so views that are never focused carry no extra child.
    if (!frame_) frame_ = new TapFocusFrame(view);
    frame_->setGeometry(view->rect());
    // Children added to the view since the last focus would otherwise cover the ring.
    frame_->raise();
    frame_->show();
  }

  QPointer<QObject> target_;
  QByteArray member_;
  QPointer<TapFocusFrame> frame_;
};

QString plainLabelText(const QLabel* label) {
  if (label->textFormat() == Qt::PlainText) return label->text();
  // Text without markup skips the costlier HTML document.
  if (!Qt::mightBeRichText(label->text())) return label->text();
  QTextDocument doc;
  doc.setHtml(label->text());
  return doc.toPlainText();
}

// A screen reader hears a tap target as a button, named by its accessible
// name, else by the texts it shows, else by its tooltip.
class TapTargetAccessible : public QAccessibleWidget {
 public:
  explicit TapTargetAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::Button) {}

  // Only the name is composed here; description, value and the rest come from the base class.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    QWidget* view = widget();
    if (!view->accessibleName().isEmpty()) return view->accessibleName();
    QStringList parts;
    if (auto* self = qobject_cast<QLabel*>(view); self && !self->text().isEmpty()) parts << plainLabelText(self);
    for (auto* label : view->findChildren<QLabel*>())
      if (label->isVisibleTo(view) && !label->text().isEmpty()) parts << plainLabelText(label);
    if (parts.isEmpty()) return view->toolTip();
    // simplified() turns line breaks and runs of spaces into single spaces, so the texts are read
    // as one phrase.
    return parts.join(QLatin1Char(' ')).simplified();
  }
  // Read from the properties at each call, so a view can become a choice after its interface was
  // made.
  QAccessible::Role role() const override {
    if (!widget()->property(kChoiceChecked).isValid()) return QAccessible::Button;
    return widget()->property(kChoiceIsTick).toBool() ? QAccessible::CheckBox : QAccessible::RadioButton;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = widget()->focusPolicy() != Qt::NoFocus;
    if (const QVariant checked = widget()->property(kChoiceChecked); checked.isValid()) {
      s.checkable = true;
      s.checked = checked.toBool();
    }
    return s;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    // Returns right after firing: the called method may change or delete the children being
    // walked.
    for (QObject* child : widget()->children())
      if (auto* tap = dynamic_cast<TapRecognizer*>(child)) {
        tap->fire();
        return;
      }
  }
};

QAccessibleInterface* tapTargetAccessible(const QString&, QObject* object) {
  // Null leaves the object to the other accessibility factories, so widgets that take no taps keep
  // their usual interface.
  if (!object || !object->isWidgetType() || !object->property(kTapTarget).toBool()) return nullptr;
  return new TapTargetAccessible(static_cast<QWidget*>(object));
}

// A mouse target is a keyboard target too: Tab reaches it, a ring shows its
// focus, Space and Return act.
void makeKeyboardTarget(QWidget* view) {
  // Factories are global to the program, so this one is installed once, with the first tap target.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(tapTargetAccessible);
    return true;
  }();
  (void)factoryInstalled;
  // Saved on the first call only; a later one would record the policy set below as if it were the
  // original.
  if (!view->property(kTapTarget).toBool()) view->setProperty(kPolicyBefore, static_cast<int>(view->focusPolicy()));
  view->setProperty(kTapTarget, true);
  // A policy that already accepts Tab is left alone.
  if (!(view->focusPolicy() & Qt::TabFocus)) view->setFocusPolicy(Qt::StrongFocus);
  // A view told to assistive programs before it took taps (named first, then made a
  // target) keeps the interface it had, a label's: made again, it is heard as a button.
  if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(view);
      told && !dynamic_cast<TapTargetAccessible*>(told))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
}

class HoverRecognizer : public QObject {
 public:
  // Without WA_Hover Qt sends the widget no hover events.
  explicit HoverRecognizer(QWidget* view) : QObject(view) { view->setAttribute(Qt::WA_Hover); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* view = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::HoverEnter:
      case QEvent::HoverMove:
        if (auto color = namedColor("color_highlighted_cell")) setBackground(view, *color);
        break;
      case QEvent::HoverLeave:
        setBackground(view, view->palette().color(QPalette::Window));
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static void setBackground(QWidget* view, const QColor& color) {
    QPalette palette = view->palette();
    palette.setColor(view->backgroundRole(), color);
    view->setPalette(palette);
    // A plain widget does not paint its palette background unless told to fill it.
    view->setAutoFillBackground(true);
  }
};

// False when either is null, and also when both are the same widget.
bool isInside(QWidget* view, QWidget* container) { return view && container && container->isAncestorOf(view); }

// Reuses the container's grid, or makes one without margins if it has no layout. Null if it has a
// layout of another kind, since a widget can hold only one; the callers then place nothing.
QGridLayout* gridOf(QWidget* container) {
  if (auto* grid = qobject_cast<QGridLayout*>(container->layout())) return grid;
  if (container->layout()) return nullptr;
  auto* grid = new QGridLayout(container);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  return grid;
}

}  // namespace

void addTapGesture(QWidget* view, QObject* target, const char* member) {
  auto* recognizer = new TapRecognizer(view, target, member);
  // A disabled widget receives no mouse or key input, so the tap would stay silent.
  view->setEnabled(true);
  view->installEventFilter(recognizer);
  makeKeyboardTarget(view);
}

namespace {
void markChoice(QWidget* view, bool checked) {
  const QVariant before = view->property(kChoiceChecked);
  // Setting the same state again sends nothing, so views may call this on every refresh.
  if (before.isValid() && before.toBool() == checked) return;
  view->setProperty(kChoiceChecked, checked);
  // A choice made (or shown) as it first reads is not told; a change is.
  if (!before.isValid()) return;
  QAccessible::State changed;
  // The event says which state flipped, not its new value; that is read from state(), so the
  // property must be set before.
  changed.checked = true;
  QAccessibleStateChangeEvent event(view, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void setTapTargetChoice(QWidget* view, bool checked) {
  // Set before markChoice, whose event can make a screen reader ask for the role at once.
  view->setProperty(kChoiceIsTick, false);
  markChoice(view, checked);
}

void setTapTargetTick(QWidget* view, bool checked) {
  view->setProperty(kChoiceIsTick, true);
  markChoice(view, checked);
}

void addTapAndHoverGestures(QWidget* view, QObject* target, const char* member) {
  addTapGesture(view, target, member);
  view->installEventFilter(new HoverRecognizer(view));
}

namespace {
// The tap of the first shown, enabled tap target in `within`, itself included.
TapRecognizer* firstTapIn(QWidget* within) {
  // Looks through the whole subtree, starting with `within`. Its own visibility is not checked; a
  // descendant must be visible relative to it, so a card inside a hidden window can still be
  // found.
  if (!within) return nullptr;
  QList<QWidget*> views = within->findChildren<QWidget*>();
  views.prepend(within);
  for (QWidget* view : views) {
    if (!view->property(kTapTarget).toBool() || !view->isEnabled() || (view != within && !view->isVisibleTo(within)))
      continue;
    for (QObject* child : view->children())
      if (auto* tap = dynamic_cast<TapRecognizer*>(child)) return tap;
  }
  return nullptr;
}
}  // namespace

bool pressTapTarget(QWidget* within) {
  TapRecognizer* tap = firstTapIn(within);
  // The called method may delete the tap, so afterwards only the pointer's value is compared.
  if (tap) tap->fire();
  return tap != nullptr;
}

// The callbacks are stored in the list itself, so they hold a QPointer rather than a plain
// reference and do nothing once it is gone.
void openCardsByKeyboard(platform::ui::CollectionView& list) {
  QPointer<platform::ui::CollectionView> guard(&list);
  list.arrowsOnlyMove = true;
  list.didActivateItem = [guard](platform::ui::IndexPath path) {
    // A null cell is accepted: firstTapIn then finds nothing and no tap is made.
    if (guard) pressTapTarget(guard->cellForItem(path));
  };
  // Rows with nothing to open (titles, separators) are passed over; one not made yet counts as a card.
  list.keyboardSkips = [guard](platform::ui::IndexPath path) {
    QWidget* cell = guard ? guard->cellForItem(path) : nullptr;
    return cell && !firstTapIn(cell);
  };
}

void removeAllGestureRecognizers(QWidget* view) {
  // A copy, because deleting a recognizer changes the view's own list of children during the walk.
  const QObjectList children = view->children();
  bool hadTap = false;
  for (QObject* child : children) {
    if (dynamic_cast<TapRecognizer*>(child) || dynamic_cast<HoverRecognizer*>(child)) {
      hadTap = hadTap || dynamic_cast<TapRecognizer*>(child);
      view->removeEventFilter(child);
      delete child;
    }
  }
  // deleteLater leaves the list unchanged while it is walked; the ring goes once control returns
  // to the event loop.
  for (QObject* child : view->children())
    if (auto* frame = dynamic_cast<TapFocusFrame*>(child)) frame->deleteLater();
  // Removing a hover recognizer alone leaves the focus policy untouched.
  if (hadTap && view->property(kTapTarget).toBool()) {
    // Nothing to press any more: out of the Tab chain as it was before.
    const QVariant before = view->property(kPolicyBefore);
    view->setProperty(kTapTarget, false);
    if (before.isValid()) view->setFocusPolicy(static_cast<Qt::FocusPolicy>(before.toInt()));
    // Focus is given up only if the restored policy does not accept Tab; a view that took it
    // before keeps it.
    if (view->hasFocus() && !(view->focusPolicy() & Qt::TabFocus)) view->clearFocus();
  }
}

QImage renderedImage(QWidget* view) { return view->grab().toImage(); }

void pinToEdges(QWidget* view, QWidget* container) {
  // Views pinned to one container share cell 0, 0 and lie over each other. addWidget also makes
  // the view a child of the container if it is not one yet.
  if (auto* grid = gridOf(container)) grid->addWidget(view, 0, 0);
}

void pinToEdgesWithVisualFormat(QWidget* view, QWidget* container) {
  // Unlike pinToEdges, this does nothing unless the view already lies somewhere inside the
  // container.
  if (isInside(view, container)) pinToEdges(view, container);
}

void centerInContainer(QWidget* view, QWidget* container) {
  if (!isInside(view, container)) return;
  // With an alignment the grid gives the view its preferred size in the middle instead of
  // stretching it over the cell.
  if (auto* grid = gridOf(container)) grid->addWidget(view, 0, 0, Qt::AlignCenter);
}

}  // namespace tavrine
