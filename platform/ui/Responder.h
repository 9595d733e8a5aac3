// Actions sent by name, as controls do: a method of an object found through Qt's
// meta-object system (Q_INVOKABLE, taking a QObject* sender or nothing). GUI thread only.
#pragma once

#include <string>

class QObject;
class QWidget;

namespace platform::ui {

// Calls the named method on the target; a trailing ':' in the name is ignored.
// False when the target has no such method.
bool invokeAction(QObject* target, const std::string& action, QObject* sender = nullptr);
bool respondsTo(const QObject* target, const std::string& action);

// Walks the responder chain from `from` (default: the focused widget, else the active
// window): each widget, the view controller whose view it is, up to the window, then the
// application. Returns whether some object handled the action.
bool sendAction(const std::string& action, QObject* sender = nullptr, QWidget* from = nullptr);

}  // namespace platform::ui
