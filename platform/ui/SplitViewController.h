// Side-by-side columns: primary (master), secondary (detail) and an optional inspector.
// Collapsed, only one column shows. GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

class QSplitter;

namespace platform::ui {

class SplitViewController : public ViewController {
  Q_OBJECT
 public:
  enum class Column { primary, secondary, inspector };
  enum class DisplayMode { secondaryOnly, oneBesideSecondary };

  void setViewController(std::shared_ptr<ViewController> controller, Column column);
  ViewController* viewController(Column column) const;
  bool isCollapsed() const { return collapsed_; }
  void setCollapsed(bool collapsed);
  DisplayMode displayMode() const { return mode_; }
  // Changes the display mode; the completion runs once the columns show it.
  void setPreferredDisplayMode(DisplayMode mode, double animationSeconds = 0, std::function<void()> completion = {});
  // Shows a column: collapsed, the column replaces what shows.
  void show(Column column);
  bool isShowing(Column column) const;

 protected:
  void loadView() override;
  std::vector<ViewController*> appearanceChildren() const override;

 private:
  void layoutColumns();
  std::shared_ptr<ViewController> columns_[3];
  bool collapsed_ = false;
  Column collapsedShows_ = Column::secondary;
  DisplayMode mode_ = DisplayMode::oneBesideSecondary;
  QSplitter* splitter_ = nullptr;
};

}  // namespace platform::ui
