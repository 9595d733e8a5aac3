#pragma once
// What a screen reader meets on a screen: the accessibility tree under a
// widget walked as an assistive program walks it, and every control on the way
// that a user can act on and that has no name, by role and class.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavrine::test {

inline bool actsAsControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::ListItem:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link: return true;
    default: return false;
  }
}

// What a screen reader names when the focus enters it: a control, or a list, table
// or tree, which is heard as "list" and what it lists.
inline bool needsName(QAccessible::Role role) {
  return actsAsControl(role) || role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree;
}

// "role class (objectName)" of each shown, unnamed control or list under `root`, at most `depth` levels down.
inline QStringList unnamedControls(QWidget* root, int depth = 60) {
  QStringList unnamed;
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int level) {
    if (!node || !node->isValid() || level > depth) return;
    const QAccessible::State state = node->state();
    if (state.invisible) return;
    if (needsName(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
      QObject* object = node->object();
      QString where;
      for (QObject* p = object ? object->parent() : nullptr; p && where.count('/') < 3; p = p->parent())
        where += QStringLiteral("/%1(%2)").arg(p->metaObject()->className(), p->objectName());
      // The screen it is on: the controller named on the nearest view.
      for (QObject* p = object; p; p = p->parent())
        if (auto* controller = p->property("platform.ui.controller").value<QObject*>()) {
          where += QStringLiteral(" on %1").arg(controller->metaObject()->className());
          break;
        }
      const QString tip = object && object->isWidgetType() ? static_cast<QWidget*>(object)->toolTip() : QString();
      unnamed << QStringLiteral("%1 %2 (%3%5) in %4")
                     .arg(int(node->role()))
                     .arg(object ? object->metaObject()->className() : "?")
                     .arg(object ? object->objectName() : QString())
                     .arg(where)
                     .arg(tip.isEmpty() ? QString() : QStringLiteral(" tip: ") + tip);
    }
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), level + 1);
  };
  walk(QAccessible::queryAccessibleInterface(root), 0);
  return unnamed;
}

// "role class (objectName)" of each shown list, table or tree under `root` that has no
// name: a screen reader entering it would say only "list".
inline QStringList unnamedLists(QWidget* root) {
  QStringList unnamed;
  for (const QString& control : unnamedControls(root)) {
    const int role = control.section(' ', 0, 0).toInt();
    if (role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree) unnamed << control;
  }
  return unnamed;
}

// Turns the platform's accessibility on or off, as an assistive program listening
// does; false where the platform has none (QtTestSupport.cpp).
bool setPlatformAccessibilityActive(bool active);

// What assistive programs are told while it lives, as a screen reader hears it:
// each focus event with the role, name and state its object had when it was sent
// (a list's rows are remade, so the object alone says too little), and each
// change of a checked or selected state. Logs may overlap and end in any order:
// every live log hears the same, through one handler installed while any lives.
// A screen reader keeps the name it first read of an object until it is told the
// name changed: what it says is `heard`, kept across the logs while any lives.
class AccessibleEventLog {
 public:
  struct Told {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QAccessible::State state;
    QObject* object;  // for telling objects apart: it may be gone since (a rebuilt row, a closed sheet's control)
    QPointer<QObject> alive;        // the same while it lives
    const QWidget* window = nullptr;  // the window it stood in when told, for comparing only
    QString text;                     // a text event's inserted (else removed) text
    QString heard;                    // the name a screen reader that keeps names says
    QString removed;                  // a text event's removed text (a replacement's too)
    int position = -1;                // where a text event's change starts
  };

  AccessibleEventLog() {
    Listening& l = listening();
    if (l.logs.empty()) {
      l.wasActive = QAccessible::isActive();
      l.previous = QAccessible::installUpdateHandler(&AccessibleEventLog::take);
    }
    l.logs.push_back(this);
    setPlatformAccessibilityActive(true);
  }
  ~AccessibleEventLog() {
    Listening& l = listening();
    l.logs.erase(std::remove(l.logs.begin(), l.logs.end(), this), l.logs.end());
    if (!l.logs.empty()) return;
    l.names.clear();
    // The last one gone: the handler and the platform's state as the first one found them.
    QAccessible::installUpdateHandler(l.previous);
    setPlatformAccessibilityActive(l.wasActive);
  }
  AccessibleEventLog(const AccessibleEventLog&) = delete;
  AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

  std::vector<Told> focusEvents() const {
    std::vector<Told> focus;
    for (const auto& t : told_)
      if (t.type == QAccessible::Focus) focus.push_back(t);
    return focus;
  }
  std::optional<Told> lastFocus() const {
    const auto focus = focusEvents();
    if (focus.empty()) return std::nullopt;
    return focus.back();
  }
  // "role name" of the last focus event ("" when none was sent), the role as Qt numbers it.
  QString lastFocusSpoken() const {
    const auto last = lastFocus();
    return last ? QStringLiteral("%1 %2").arg(int(last->role)).arg(last->name) : QString();
  }
  // The same with the name a screen reader keeps of the object (see `heard`).
  QString lastFocusHeard() const {
    const auto last = lastFocus();
    return last ? QStringLiteral("%1 %2").arg(int(last->role)).arg(last->heard) : QString();
  }
  const std::vector<Told>& all() const { return told_; }
  // The other events told, of `type` (a notice shown, a text inserted ...).
  std::vector<Told> others(QAccessible::Event type) const {
    std::vector<Told> of;
    for (const auto& t : others_)
      if (t.type == type) of.push_back(t);
    return of;
  }
  // The text events told of `object` (inserted, removed, replaced), in order.
  std::vector<Told> textEvents(const QObject* object) const {
    std::vector<Told> of;
    for (const auto& t : others_)
      if (t.object == object &&
          (t.type == QAccessible::TextInserted || t.type == QAccessible::TextRemoved || t.type == QAccessible::TextUpdated))
        of.push_back(t);
    return of;
  }
  // "role name" of each notice (alert or notification) told shown, in order.
  QStringList noticesShown() const {
    QStringList shown;
    for (const auto& t : others(QAccessible::ObjectShow))
      if (t.role == QAccessible::AlertMessage || t.role == QAccessible::Notification)
        shown << QStringLiteral("%1 %2").arg(int(t.role)).arg(t.name);
    return shown;
  }
  void clear() {
    told_.clear();
    others_.clear();
  }
  // What a screen reader that keeps names says `object` is: the name it read first, as told
  // changed since; its name now where it read none.
  static QString heardName(QObject* object) {
    QAccessibleInterface* iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (!iface) return {};
    const auto& names = listening().names;
    const auto kept = names.find(QAccessible::uniqueId(iface));
    return kept == names.end() ? iface->text(QAccessible::Name) : kept->second;
  }
  // A screen reader reads what `root` shows (as when its window comes): it keeps those names.
  void readAll(QWidget* root) {
    std::function<void(QAccessibleInterface*, int)> read = [&](QAccessibleInterface* node, int depth) {
      if (!node || !node->isValid() || depth > 60) return;
      listening().names.emplace(QAccessible::uniqueId(node), node->text(QAccessible::Name));
      for (int i = 0; i < node->childCount(); ++i) read(node->child(i), depth + 1);
    };
    read(root ? QAccessible::queryAccessibleInterface(root) : nullptr, 0);
  }

 private:
  // The logs alive, in the order of their making, and what the first one found.
  struct Listening {
    std::vector<AccessibleEventLog*> logs;
    QAccessible::UpdateHandler previous = nullptr;
    bool wasActive = false;
    std::unordered_map<QAccessible::Id, QString> names;  // as the screen reader keeps them
  };
  static Listening& listening() {
    static Listening l;
    return l;
  }
  static void take(QAccessibleEvent* event) {
    if (listening().logs.empty()) return;
    const bool focusOrState = event->type() == QAccessible::Focus || event->type() == QAccessible::StateChanged;
    if (!focusOrState && !kept(event->type())) return;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!iface || !iface->isValid()) return;
    QString text;
    if (event->type() == QAccessible::TextInserted) text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    if (event->type() == QAccessible::TextRemoved) text = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
    if (event->type() == QAccessible::TextUpdated) {
      auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      text = update->textInserted().isEmpty() ? update->textRemoved() : update->textInserted();
    }
    const QString name = iface->text(QAccessible::Name);
    auto& names = listening().names;
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    if (event->type() == QAccessible::NameChanged) names[id] = name;
    const QString heard = names.emplace(id, name).first->second;
    Told told{event->type(), iface->role(), name, iface->state(), iface->object(), iface->object(),
                    iface->object() && iface->object()->isWidgetType() ? static_cast<QWidget*>(iface->object())->window() : nullptr,
                    text, heard, {}, -1};
    if (event->type() == QAccessible::TextInserted)
      told.position = static_cast<QAccessibleTextInsertEvent*>(event)->changePosition();
    if (event->type() == QAccessible::TextRemoved) {
      told.removed = text;
      told.position = static_cast<QAccessibleTextRemoveEvent*>(event)->changePosition();
    }
    if (event->type() == QAccessible::TextUpdated) {
      auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      told.removed = update->textRemoved();
      told.position = update->changePosition();
    }
    for (AccessibleEventLog* log : listening().logs) (focusOrState ? log->told_ : log->others_).push_back(told);
  }

  static bool kept(QAccessible::Event type) {
    switch (type) {
      case QAccessible::ObjectShow:
      case QAccessible::Alert:
      case QAccessible::NameChanged:
      case QAccessible::DescriptionChanged:
      case QAccessible::TextInserted:
      case QAccessible::TextRemoved:
      case QAccessible::TextUpdated: return true;
      default: return false;
    }
  }

  std::vector<Told> told_;
  std::vector<Told> others_;
};

// The role and name an assistive program reads for the application's focus, asking
// the focused widget's interface for its focused child as a screen reader does.
inline QString spokenFocus() {
  QWidget* focus = QApplication::focusWidget();
  QAccessibleInterface* iface = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
  if (!iface) return {};
  if (QAccessibleInterface* child = iface->focusChild(); child && child != iface) iface = child;
  return QStringLiteral("%1 %2").arg(int(iface->role())).arg(iface->text(QAccessible::Name));
}

}  // namespace tavrine::test
