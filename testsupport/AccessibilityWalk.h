#pragma once
// What a screen reader meets on a screen: the accessibility tree under a
// widget walked as an assistive program walks it, and every control on the way
// that a user can act on and that has no name, by role and class.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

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

// "role class (objectName)" of each shown, unnamed control under `root`, at most `depth` levels down.
inline QStringList unnamedControls(QWidget* root, int depth = 60) {
  QStringList unnamed;
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int level) {
    if (!node || !node->isValid() || level > depth) return;
    const QAccessible::State state = node->state();
    if (state.invisible) return;
    if (actsAsControl(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
      QObject* object = node->object();
      QString where;
      for (QObject* p = object ? object->parent() : nullptr; p && where.count('/') < 3; p = p->parent())
        where += QStringLiteral("/%1(%2)").arg(p->metaObject()->className(), p->objectName());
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

}  // namespace tavrine::test
