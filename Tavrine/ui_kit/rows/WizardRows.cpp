/*
 * Draws one wizard step as a title and a check mark on a coloured background. The colour lives in
 * the palette of backgroundView and nowhere else: configure(), selectCell() and deselectCell()
 * overwrite it, and backgroundColor() reads it back. The last call therefore decides what is seen,
 * and a highlight does not survive deselectCell().
 */
#include "Tavrine/ui_kit/rows/WizardRows.h"

#include <QHBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/rows/RowParts.h"

namespace tavrine {

void WizardStepTCell::buildLayout() {
  // Without margins, so the background fills the whole cell. The insets belong to the inner
  // layout.
  auto* pin = new QHBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  backgroundView = new QWidget(this);
  backgroundView->setAutoFillBackground(true);
  // Filled with the colour set below, not with the list's base colour it would take on.
  backgroundView->setBackgroundRole(QPalette::Window);
  pin->addWidget(backgroundView);
  auto* row = new QHBoxLayout(backgroundView);
  row->setContentsMargins(scaledPoints(15), scaledPoints(6), scaledPoints(15), scaledPoints(6));
  processName = new TavrineLabel(backgroundView);
  processCompletedImage = new ImageView(backgroundView, scaledPoints(20));
  // The image is set once; configure() only shows or hides it.
  processCompletedImage->setImageName("icon_task_complete");
  row->addWidget(processName, 1);
  row->addWidget(processCompletedImage);
  drawsSelection = false;
}

void WizardStepTCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  setBackground(kitColor("color_pale_blue"));
}

void WizardStepTCell::setBackground(const QColor& color) {
  // palette() gives a const reference, so the colour is changed in a copy and takes effect with
  // setPalette().
  QPalette p = backgroundView->palette();
  p.setColor(QPalette::Window, color);
  backgroundView->setPalette(p);
}

QColor WizardStepTCell::backgroundColor() const { return backgroundView->palette().color(QPalette::Window); }

void WizardStepTCell::configure(const WizardStepAndState& s) {
  processName->setText(qs(name(s.step)));
  processCompletedImage->setVisible(s.completed);
  setBackground(s.highlighted ? kitColor("color_pale_blue") : systemBackgroundColor());
}

void WizardStepTCell::selectCell() { setBackground(kitColor("color_pale_blue")); }
void WizardStepTCell::deselectCell() { setBackground(systemBackgroundColor()); }

}  // namespace tavrine
