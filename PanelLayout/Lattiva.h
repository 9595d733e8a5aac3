#pragma once
// The multi-panel layout as a widget: renders its PanelLayoutModel, one slot per
// visible panel holding that panel's navigation controller, with draggable dividers.

#include <QPointer>
#include <QWidget>
#include <map>

#include "PanelLayout/PanelLayoutModel.h"

namespace tavrine::panels {

class Lattiva : public QWidget {
 public:
  explicit Lattiva(QWidget* parent = nullptr);
  ~Lattiva() override;

  PanelLayoutModel& model() { return model_; }
  // Shown while no panel is visible; the layout takes ownership.
  void setEmptyStateView(QWidget* view);
  QWidget* slotWidget(const Panel& p) const;
  QWidget* dividerWidget(const Panel& p) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  class Divider;
  void render();

  PanelLayoutModel model_;
  QPointer<QWidget> empty_;
  std::map<Panel, QWidget*> slots_;
  std::map<Panel, Divider*> dividers_;
};

}  // namespace tavrine::panels
