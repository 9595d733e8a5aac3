/*
 * Builds bar buttons as data and runs what they do when triggered, through either a handler or an
 * action found by name. The setters for title, symbol, enabled state, visibility and tint notify
 * the observers; setTarget and setHandler change only what trigger does, and tell nobody.
 */
#include "platform/ui/BarButtonItem.h"

#include <QPointer>

#include "platform/ui/Responder.h"

namespace platform::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(SystemItem item) {
  auto b = std::make_shared<BarButtonItem>();
  b->systemItem = item;
  if (item == SystemItem::done || item == SystemItem::save) b->style = Style::done;
  return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Style style) {
  auto b = std::make_shared<BarButtonItem>();
  b->title_ = std::move(title);
  b->style = style;
  return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSymbol(std::string symbolName, Style style,
                                                         SymbolWeight weight) {
  auto b = std::make_shared<BarButtonItem>();
  b->symbol_ = std::move(symbolName);
  b->style = style;
  b->symbolWeight = weight;
  return b;
}

std::string BarButtonItem::displayTitle() const {
  // An explicit title wins: a save item titled "Send" shows "Send", not "Save".
  if (!title_.empty()) return title_;
  switch (systemItem) {
    case SystemItem::done: return "Done";
    case SystemItem::cancel: return "Cancel";
    case SystemItem::save: return "Save";
    case SystemItem::add: return "Add";
    case SystemItem::close: return "Close";
    case SystemItem::edit: return "Edit";
    default: return {};
  }
}

void BarButtonItem::setTitle(std::string t) { title_ = std::move(t); notify(); }
void BarButtonItem::setSymbolName(std::string s) { symbol_ = std::move(s); notify(); }
// Setting the value it already has notifies nobody, unlike the title, symbol and tint setters.
void BarButtonItem::setEnabled(bool e) { if (e != enabled_) { enabled_ = e; notify(); } }
void BarButtonItem::setHidden(bool h) { if (h != hidden_) { hidden_ = h; notify(); } }
void BarButtonItem::setTintColor(std::optional<unsigned> rgb) { tint_ = rgb; notify(); }

void BarButtonItem::setTarget(QObject* target, std::string action) {
  action_ = std::move(action);
  targetGuard_ = std::make_shared<QPointer<QObject>>(target);
  // Must be cleared, because trigger tries the handler before the named action.
  handler_ = nullptr;
}

void BarButtonItem::setHandler(std::function<void(QObject*)> handler) {
  handler_ = std::move(handler);
  targetGuard_.reset();
}

QObject* BarButtonItem::target() const {
  if (!targetGuard_) return nullptr;
  // The guard is stored as void, so this cast must name the same type that setTarget creates.
  return static_cast<QPointer<QObject>*>(targetGuard_.get())->data();
}

bool BarButtonItem::trigger(QObject* sender) {
  if (!enabled_) return false;
  if (handler_) {
    handler_(sender);
    return true;
  }
  if (action_.empty()) return false;
  if (QObject* t = target()) return invokeAction(t, action_, sender);
  // Reached when the target was null or has since been destroyed: the action then goes out by name
  // alone.
  return sendAction(action_, sender);
}

}  // namespace platform::ui
