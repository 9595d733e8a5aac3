#pragma once
// What screens need of the multi-panel window layout that hosts their navigation
// controllers. The layout implements it; a screen outside one works on a
// DetachedPanelHost, on which every operation changes nothing on screen.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

namespace tavrine {

struct Panel {
  std::string tag;
  int index = 0;  // -2 navigation, -1 navigation detail, 0 centre, 1 inspector, 2 inspector detail
  bool operator==(const Panel&) const = default;
  static Panel center() { return {"center", 0}; }
  static Panel navigation() { return {"navigation", -2}; }
  static Panel inspector() { return {"inspector", 1}; }
};

class PanelHosting {
 public:
  virtual ~PanelHosting() = default;
  virtual void hidePanel(const Panel& panel, bool animated, std::function<void()> completion = {}) = 0;
  virtual void hidePanelHosting(platform::ui::ViewController& screen, bool animated,
                                std::function<void()> completion = {}) = 0;
  virtual bool isPanelVisible(const Panel& panel) const = 0;
  virtual std::optional<Panel> panelHosting(const platform::ui::ViewController& screen) const = 0;
  virtual void pop(const Panel& panel) = 0;
  virtual void setWidthFraction(const Panel& panel, double fraction) = 0;
  virtual void show(std::shared_ptr<platform::ui::ViewController> controller, const Panel& panel, bool animated,
                    std::function<void()> completion = {}) = 0;
  virtual platform::ui::NavigationController* navigationController(const Panel& panel) const = 0;
};

// The layout that hosts the screens whose views are inside `layoutView`; set by
// the window's root screen, null to remove. The nearest host of a widget's
// ancestors, or null.
void setPanelHost(QWidget& layoutView, PanelHosting* host);
PanelHosting* panelHostOf(const QWidget* widget);

class DetachedPanelHost final : public PanelHosting {
 public:
  void hidePanel(const Panel&, bool, std::function<void()> completion) override {
    if (completion) completion();
  }
  void hidePanelHosting(platform::ui::ViewController&, bool, std::function<void()>) override {}
  bool isPanelVisible(const Panel&) const override { return false; }
  std::optional<Panel> panelHosting(const platform::ui::ViewController&) const override { return std::nullopt; }
  void pop(const Panel&) override {}
  void setWidthFraction(const Panel&, double) override {}
  void show(std::shared_ptr<platform::ui::ViewController>, const Panel&, bool, std::function<void()>) override {}
  platform::ui::NavigationController* navigationController(const Panel&) const override { return nullptr; }
};

}  // namespace tavrine
