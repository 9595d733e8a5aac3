// A button of a navigation bar or toolbar, as data: the bar that shows it renders it
// and re-renders on change. Create and change on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ChangeObservers.h"

class QObject;

namespace platform::ui {

class BarButtonItem {
 public:
  enum class SystemItem { none, done, cancel, save, add, close, edit, flexibleSpace };
  enum class Style { plain, done };
  enum class SymbolWeight { regular, medium, bold };

  static std::shared_ptr<BarButtonItem> withSystemItem(SystemItem item);
  static std::shared_ptr<BarButtonItem> withTitle(std::string title, Style style = Style::plain);
  static std::shared_ptr<BarButtonItem> withSymbol(std::string symbolName, Style style = Style::plain,
                                                   SymbolWeight weight = SymbolWeight::regular);
  static std::shared_ptr<BarButtonItem> empty() { return std::make_shared<BarButtonItem>(); }

  SystemItem systemItem = SystemItem::none;
  Style style = Style::plain;
  SymbolWeight symbolWeight = SymbolWeight::regular;
  // The text shown: the title, or the system item's standard text.
  std::string displayTitle() const;

  const std::string& title() const { return title_; }
  void setTitle(std::string t);
  const std::string& symbolName() const { return symbol_; }
  void setSymbolName(std::string s);
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isHidden() const { return hidden_; }
  void setHidden(bool h);
  // Tint as 0xRRGGBB; none means the bar's tint.
  std::optional<unsigned> tintColor() const { return tint_; }
  void setTintColor(std::optional<unsigned> rgb);

  // The action is a method of the target found by name (a Q_INVOKABLE taking a QObject*
  // sender, or nothing); the target is held weakly.
  void setTarget(QObject* target, std::string action);
  void setHandler(std::function<void(QObject* sender)> handler);
  const std::string& action() const { return action_; }
  QObject* target() const;
  // Runs the action as a click would; false when there is none or the item is disabled.
  bool trigger(QObject* sender = nullptr);

  // Renderers listen here; returns an id for removeObserver.
  int addObserver(std::function<void()> changed) { return observers_.add(std::move(changed)); }
  void removeObserver(int id) { observers_.remove(id); }

 private:
  void notify() { observers_.notify(); }

  std::string title_, symbol_, action_;
  int tag_ = 0;
  bool enabled_ = true, hidden_ = false;
  std::optional<unsigned> tint_;
  std::shared_ptr<void> targetGuard_;  // QPointer<QObject>, kept opaque to spare the header
  std::function<void(QObject*)> handler_;
  ChangeObservers observers_;
};

using BarButtonItems = std::vector<std::shared_ptr<BarButtonItem>>;

}  // namespace platform::ui
