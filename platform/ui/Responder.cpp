/*
 * Finds methods by name through Qt's meta-objects and calls them on one target, or on the first
 * object up the widget chain that has one.
 */
#include "platform/ui/Responder.h"

#include <QApplication>
#include <QMetaMethod>
#include <QWidget>

#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {
std::string baseName(const std::string& action) {
  std::string name = action;
  // Cuts at the first colon: "save:" becomes "save".
  if (auto p = name.find(':'); p != std::string::npos) name.resize(p);
  return name;
}

int methodIndex(const QObject* target, const std::string& name, bool& takesSender) {
  const QMetaObject* mo = target->metaObject();
  // The form taking a sender wins when a class has both; the flag tells the caller which arguments
  // to pass.
  int i = mo->indexOfMethod(QMetaObject::normalizedSignature((name + "(QObject*)").c_str()));
  takesSender = i >= 0;
  if (i < 0) i = mo->indexOfMethod((name + "()").c_str());
  return i;
}
}  // namespace

bool respondsTo(const QObject* target, const std::string& action) {
  bool takesSender = false;
  return target && methodIndex(target, baseName(action), takesSender) >= 0;
}

bool invokeAction(QObject* target, const std::string& action, QObject* sender) {
  if (!target) return false;
  bool takesSender = false;
  int i = methodIndex(target, baseName(action), takesSender);
  if (i < 0) return false;
  QMetaMethod m = target->metaObject()->method(i);
  // A direct connection runs the method before this returns.
  return takesSender ? m.invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender))
                     : m.invoke(target, Qt::DirectConnection);
}

bool sendAction(const std::string& action, QObject* sender, QWidget* from) {
  QWidget* w = from ? from : QApplication::focusWidget();
  if (!w) w = QApplication::activeWindow();
  for (; w; w = w->parentWidget()) {
    if (invokeAction(w, action, sender)) return true;
    // The controller is asked only at its own root view, after that widget, and not again for each
    // widget inside it.
    if (auto* vc = ViewController::owning(w); vc && vc->view() == w && invokeAction(vc, action, sender))
      return true;
  }
  return invokeAction(qApp, action, sender);
}

}  // namespace platform::ui
