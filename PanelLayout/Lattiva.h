#pragma once
// The multi-panel layout as a widget: renders its PanelLayoutModel, one slot per
// visible panel holding that panel's navigation controller, with draggable dividers.

#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>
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
  // The panel whose slot holds the keyboard's focus, if any.
  std::optional<Panel> panelHoldingFocus() const;
  // A panel that had the focus has gone: it goes back to the control that had it when
  // the panel came (the row that opened it), else to the first control of the centre.
  void returnFocusIfItsPanelWent();
  void focusMoved(QWidget* old, QWidget* now);

  PanelLayoutModel model_;
  QPointer<QWidget> empty_;
  std::map<Panel, QWidget*> slots_;
  std::map<Panel, Divider*> dividers_;
  QPointer<QVariantAnimation> animation_;
  // The screens of the panels moving, out of their slots' layouts while they keep their full size.
  std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> unlaid_;
  std::map<Panel, QPointer<QWidget>> openers_;
  std::optional<Panel> focusHolder_;
  bool settling_ = false;  // while the slots are placed and hidden
  QMetaObject::Connection focusWatch_;
};

}  // namespace tavrine::panels
