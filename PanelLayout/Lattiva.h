#pragma once
// The multi-panel layout as a widget: renders its PanelLayoutModel, one slot per
// visible panel holding that panel's navigation controller, with draggable dividers.

#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

#include "PanelLayout/PanelLayoutModel.h"

class QVariantAnimation;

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
  // Moves the slots from where they are to where the model wants them; the
  // panels asked for animated come in from, or leave to, their edge.
  void animate(const std::vector<Panel>& moving);

  PanelLayoutModel model_;
  QPointer<QWidget> empty_;
  std::map<Panel, QWidget*> slots_;
  std::map<Panel, Divider*> dividers_;
  QPointer<QVariantAnimation> animation_;
};

}  // namespace tavrine::panels
