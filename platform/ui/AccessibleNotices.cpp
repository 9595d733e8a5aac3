#include "platform/ui/AccessibleNotices.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <utility>

#include "platform/ui/ScreenHolder.h"

namespace platform::ui {

namespace {

constexpr const char* kNoticeKind = "platform.ui.noticeKind";
constexpr const char* kShownAsNotice = "platform.ui.shownAsNotice";
constexpr const char* kToldText = "platform.ui.toldText";
constexpr const char* kFollowed = "platform.ui.textFollowed";

QString plainOf(const QLabel* label) {
  QString text = label->text();
  if (Qt::mightBeRichText(text) || label->textFormat() == Qt::RichText) {
    QTextDocument document;
    document.setHtml(text);
    text = document.toPlainText();
  }
  return text.simplified();
}

// A notice reads as what it says: its own name, else its text, else its labels' in order.
QString noticeText(const QWidget* notice) {
  if (!notice->accessibleName().isEmpty()) return notice->accessibleName();
  if (auto* label = qobject_cast<const QLabel*>(notice)) return plainOf(label);
  QStringList parts;
  for (const QLabel* label : notice->findChildren<QLabel*>())
    if (label->isVisibleTo(const_cast<QWidget*>(notice)))
      if (const QString text = plainOf(label); !text.isEmpty()) parts << text;
  return parts.join(QLatin1Char(' '));
}

class NoticeAccessible final : public QAccessibleWidget {
 public:
  explicit NoticeAccessible(QWidget* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}
  QAccessible::Role role() const override {
    return widget()->property(kNoticeKind).toInt() == int(NoticeKind::problem) ? QAccessible::AlertMessage
                                                                                : QAccessible::Notification;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? noticeText(widget()) : QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* noticeAccessible(const QString&, QObject* object) {
  if (!object || !object->isWidgetType() || !object->property(kNoticeKind).isValid()) return nullptr;
  return new NoticeAccessible(static_cast<QWidget*>(object));
}

bool isNoticeRole(QAccessible::Role role) { return role == QAccessible::AlertMessage || role == QAccessible::Notification; }

// Marks a notice as it shows, for the turn of the event loop in which Qt tells it shown itself.
class ShowWatcher final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->setProperty(kShownAsNotice, true);
      QPointer<QObject> guard(watched);
      QTimer::singleShot(0, watched, [guard] {
        if (guard) guard->setProperty(kShownAsNotice, QVariant());
      });
    }
    return false;
  }
};

QAccessible::UpdateHandler& busListener() {
  static QAccessible::UpdateHandler listener = nullptr;
  return listener;
}

void gate(QAccessibleEvent* event);
void tellIfLeftOn(const QPointer<QWidget>& control, const QPointer<QWidget>& told);

void passOn(QAccessibleEvent* event) {
  if (QAccessible::UpdateHandler listener = busListener()) {
    listener(event);
    return;
  }
  // Qt has already applied a table's model change to its interface before any handler
  // runs, and the platform's bridge has nothing to send for it: told again, the rows'
  // cached interfaces would be moved twice.
  if (event->type() == QAccessible::TableModelChanged) return;
  // Qt hands an event to the platform's bridge only while no handler is installed.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&gate);
}

// The field an event's text comes from, when it echoes its text as masks or not at all.
const QLineEdit* secretField(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  auto* line = iface ? qobject_cast<const QLineEdit*>(iface->object()) : nullptr;
  return line && line->echoMode() != QLineEdit::Normal ? line : nullptr;
}

// The same mask the field's accessible text reads.
QString masked(const QString& text) { return QString(text.size(), QLatin1Char('*')); }

// A text area's document (a QTextEdit's, a QPlainTextEdit's), for an event about the area.
const QTextDocument* textAreaDocument(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  QObject* object = iface ? iface->object() : nullptr;
  if (auto* edit = qobject_cast<QTextEdit*>(object)) return edit->document();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) return plain->document();
  return nullptr;
}

// A text area tells what a change removed as spaces, its document no longer holding it (an
// undo's, a deletion's): the text it held when last told stands in for them, kept on the area.
void passOnWithTheRemovedText(QAccessibleEvent* event, const QTextDocument* document) {
  QObject* area = event->accessibleInterface()->object();
  const QVariant told = area->property(kToldText);
  const auto remember = qScopeGuard([area, document] { area->setProperty(kToldText, document->toRawText()); });
  const bool removes = event->type() == QAccessible::TextRemoved || event->type() == QAccessible::TextUpdated;
  if (!removes || !told.isValid()) {
    passOn(event);
    return;
  }
  const QString before = told.toString();
  QAccessibleInterface* iface = event->accessibleInterface();
  std::unique_ptr<QAccessibleEvent> real;
  if (event->type() == QAccessible::TextRemoved) {
    auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
    if (e->changePosition() >= 0 && e->changePosition() + e->textRemoved().size() <= before.size())
      real = std::make_unique<QAccessibleTextRemoveEvent>(iface, e->changePosition(),
                                                          before.mid(e->changePosition(), e->textRemoved().size()));
  } else {
    auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
    if (e->changePosition() >= 0 && e->changePosition() + e->textRemoved().size() <= before.size())
      real = std::make_unique<QAccessibleTextUpdateEvent>(
          iface, e->changePosition(), before.mid(e->changePosition(), e->textRemoved().size()), e->textInserted());
  }
  if (!real) {
    passOn(event);
    return;
  }
  static_cast<QAccessibleTextCursorEvent*>(real.get())->setCursorPosition(
      static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
  passOn(real.get());
}

// The change from `before` to `after` as one text event: what lies between their common start
// and their common end.
std::unique_ptr<QAccessibleEvent> changeBetween(QObject* field, const QString& before, const QString& after) {
  qsizetype start = 0;
  while (start < before.size() && start < after.size() && before[start] == after[start]) ++start;
  qsizetype end = 0;
  while (end < before.size() - start && end < after.size() - start &&
         before[before.size() - 1 - end] == after[after.size() - 1 - end])
    ++end;
  const QString removed = before.mid(start, before.size() - start - end);
  const QString inserted = after.mid(start, after.size() - start - end);
  const int at = int(start);
  if (removed.isEmpty()) return std::make_unique<QAccessibleTextInsertEvent>(field, at, inserted);
  if (inserted.isEmpty()) return std::make_unique<QAccessibleTextRemoveEvent>(field, at, removed);
  return std::make_unique<QAccessibleTextUpdateEvent>(field, at, removed, inserted);
}

// A line field tells nothing of an undo or a redo. Its text as its events told it is kept on it,
// each event applied; once a change of its text has been told (or not), a text that differs from
// it is told as the change it is.
void followLineField(QAccessibleEvent* event, QLineEdit* field) {
  if (field->echoMode() != QLineEdit::Normal) return;
  const QVariant told = field->property(kToldText);
  if (event->type() == QAccessible::Focus && !told.isValid()) field->setProperty(kToldText, field->text());
  if (told.isValid()) {
    QString text = told.toString();
    int at = -1;
    QString removed, inserted;
    if (event->type() == QAccessible::TextInserted) {
      auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      at = e->changePosition();
      inserted = e->textInserted();
    } else if (event->type() == QAccessible::TextRemoved) {
      auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      at = e->changePosition();
      removed = e->textRemoved();
    } else if (event->type() == QAccessible::TextUpdated) {
      auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
      at = e->changePosition();
      removed = e->textRemoved();
      inserted = e->textInserted();
    }
    if (at >= 0 && at <= text.size()) field->setProperty(kToldText, text.replace(at, removed.size(), inserted));
  }
  if (field->property(kFollowed).toBool()) return;
  field->setProperty(kFollowed, true);
  QObject::connect(field, &QLineEdit::textChanged, field, [field] {
    // Its own events for the change are told by now, the change's ending ones included.
    QTimer::singleShot(0, field, [field] {
      const QVariant before = field->property(kToldText);
      const QString now = field->text();
      field->setProperty(kToldText, now);
      if (!before.isValid() || before.toString() == now || field->echoMode() != QLineEdit::Normal ||
          !QAccessible::isActive())
        return;
      const auto change = changeBetween(field, before.toString(), now);
      static_cast<QAccessibleTextCursorEvent*>(change.get())->setCursorPosition(field->cursorPosition());
      passOn(change.get());
    });
  });
}

// The control the menu bar (or a menu) gave the keyboard back to as its menu closed, the menu's
// command still to run.
QPointer<QWidget>& givenBackByTheMenuBar() {
  static QPointer<QWidget> control;
  return control;
}

// The last of that control's focus events held back (the control's, or a list's row it tells
// as it takes the keyboard), and whether its telling is still to come.
QPointer<QWidget>& heldBackFocus() {
  static QPointer<QWidget> control;
  return control;
}
bool& heldBackTellingDue() {
  static bool due = false;
  return due;
}

// Qt tells a control focused as it loses the keyboard (a screen let go of with the keyboard in
// it), and as the menu bar gives it back a moment before the menu's command moves it on: a
// screen reader would name it before the next screen's control. The first is not told; the
// second once the command has left the keyboard there (none ran, or one that opens nothing).
bool holdsBackFocus(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  QObject* object = iface ? iface->object() : nullptr;
  if (!object || !object->isWidgetType()) return false;
  auto* control = static_cast<QWidget*>(object);
  QWidget* focus = QApplication::focusWidget();
  if (!control->hasFocus() && !(focus && focus->isAncestorOf(control))) return true;
  QWidget* given = givenBackByTheMenuBar();
  if (!given || (control != given && !given->isAncestorOf(control))) return false;
  heldBackFocus() = control;
  if (!std::exchange(heldBackTellingDue(), true))
    // On the application: the telling is due whether or not the control lives till then.
    QTimer::singleShot(0, qApp, [guard = QPointer<QWidget>(given)] {
      heldBackTellingDue() = false;
      if (givenBackByTheMenuBar() == guard) givenBackByTheMenuBar() = nullptr;
      tellIfLeftOn(guard, std::exchange(heldBackFocus(), nullptr));
    });
  return true;
}

// Told once nothing takes the keyboard on from `control`: the command ran, and the screen it
// opened (if one) is placing it no more; `told` is what it held back (the control, or its list's
// row). Once the keyboard has moved on, or is about to go to a question the command asked in a
// window over this one, nothing is: the control is told as the keyboard comes back.
void tellIfLeftOn(const QPointer<QWidget>& control, const QPointer<QWidget>& told) {
  if (!control || QApplication::focusWidget() != control || !control->isVisible()) return;
  if (QWidget* modal = QApplication::activeModalWidget();
      modal && modal->isVisible() && modal->window() != control->window())
    return;
  if (QObject* placing = focusBeingPlacedIn(control->window())) {
    QObject::connect(placing, &QObject::destroyed, control, [control, told] {
      QTimer::singleShot(0, control, [control, told] { tellIfLeftOn(control, told); });
    });
    return;
  }
  QWidget* which = told && told->isVisible() && (told == control || control->isAncestorOf(told)) ? told.data()
                                                                                                 : control.data();
  QAccessibleEvent event(which, QAccessible::Focus);
  gate(&event);
}

void gate(QAccessibleEvent* event) {
  if (event->type() == QAccessible::Focus && holdsBackFocus(event)) return;
  if (const QTextDocument* document = textAreaDocument(event)) {
    passOnWithTheRemovedText(event, document);
    return;
  }
  if (QAccessibleInterface* iface = event->accessibleInterface())
    if (auto* line = qobject_cast<QLineEdit*>(iface->object())) followLineField(event, line);
  const QLineEdit* field = nullptr;
  switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated: field = secretField(event); break;
    default: break;
  }
  if (!field) {
    passOn(event);
    return;
  }
  if (field->echoMode() == QLineEdit::NoEcho) return;
  QAccessibleInterface* iface = event->accessibleInterface();
  std::unique_ptr<QAccessibleEvent> safe;
  if (event->type() == QAccessible::TextInserted) {
    auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
    safe = std::make_unique<QAccessibleTextInsertEvent>(iface, e->changePosition(), masked(e->textInserted()));
  } else if (event->type() == QAccessible::TextRemoved) {
    auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
    safe = std::make_unique<QAccessibleTextRemoveEvent>(iface, e->changePosition(), masked(e->textRemoved()));
  } else {
    auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
    safe = std::make_unique<QAccessibleTextUpdateEvent>(iface, e->changePosition(), masked(e->textRemoved()),
                                                         masked(e->textInserted()));
  }
  static_cast<QAccessibleTextCursorEvent*>(safe.get())->setCursorPosition(
      static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
  passOn(safe.get());
}

}  // namespace

void markAsNotice(QWidget* notice, NoticeKind kind) {
  if (!notice) return;
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(noticeAccessible);
    return true;
  }();
  (void)factoryInstalled;
  const bool marked = notice->property(kNoticeKind).isValid();
  notice->setProperty(kNoticeKind, int(kind));
  if (marked) return;
  notice->installEventFilter(new ShowWatcher(notice));
  // An interface made before the mark (a label's) is dropped: the next one asked for is the notice's.
  if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(notice); iface && !isNoticeRole(iface->role()))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void unmarkNotice(QWidget* notice) {
  if (!notice || !notice->property(kNoticeKind).isValid()) return;
  notice->setProperty(kNoticeKind, QVariant());
  // Its notice interface goes with the mark: the next one asked for is the plain widget's.
  if (auto* iface = dynamic_cast<NoticeAccessible*>(QAccessible::queryAccessibleInterface(notice)))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void announceNotice(QWidget* notice, NoticeKind kind) {
  if (!notice) return;
  const bool wasMarked = notice->property(kNoticeKind).isValid();
  markAsNotice(notice, kind);
  if (!notice->isVisible()) return;
  // Qt told it shown a moment ago, already as a notice.
  if (wasMarked && notice->property(kShownAsNotice).toBool()) return;
  QAccessibleEvent shown(notice, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

void guardSecretText() {
  static const bool followsTheMenuBar = [] {
    if (!qApp) return false;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
      const bool fromAMenu = qobject_cast<QMenuBar*>(old) || qobject_cast<QMenu*>(old);
      givenBackByTheMenuBar() = fromAMenu && now && !qobject_cast<QMenu*>(now) && !qobject_cast<QMenuBar*>(now) ? now
                                                                                                            : nullptr;
    });
    return true;
  }();
  (void)followsTheMenuBar;
  // Whoever listened in its place (a handler installed since) hears through it from now on.
  if (QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&gate); before && before != &gate)
    busListener() = before;
}

QAccessible::UpdateHandler setAccessibleBusListener(QAccessible::UpdateHandler listener) {
  guardSecretText();
  return std::exchange(busListener(), listener);
}

}  // namespace platform::ui
