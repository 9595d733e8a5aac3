#pragma once
// The row of a wizard's list of steps: the step's title, a check mark once it is done
// and a pale blue background on the current step. GUI thread.

#include <QPointer>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/WizardStepAndState.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class WizardStepTCell : public BaseTableViewCell, public SelectableCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> processName;
  QPointer<ImageView> processCompletedImage;
  QPointer<QWidget> backgroundView;
  void buildLayout();
  void awakeFromNib() override;
  void configure(const WizardStepAndState& stepAndState);
  void selectCell() override;
  void deselectCell() override;
  QColor backgroundColor() const;

 private:
  void setBackground(const QColor& color);
};

}  // namespace tavrine
