#pragma once
// The row that turns one option on or off: its text, a check box and, when the option
// has a footnote, an info button to learn more. GUI thread.

#include <QCheckBox>
#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class SwitchCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  // Both switches are kept in step; the desktop shows the check box only.
  QPointer<QCheckBox> switchButton;
  QPointer<QCheckBox> macCheckbox;
  QPointer<TavrineLabel> optionLabel;
  QPointer<TavrineButton> infoButton;
  std::weak_ptr<SwitchDelegate> delegate;
  std::optional<SwitchViewModel> viewModel;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const SwitchViewModel& model, std::weak_ptr<SwitchDelegate> delegate);
  // Shows the state without reporting it.
  void setSwitchOn(bool on);
  void selectCell() override { setSwitchOn(true); }
  void deselectCell() override { setSwitchOn(false); }
  Q_INVOKABLE void didClickOnLearnMore();

 private:
  void reportToggle(bool isOn);
};

}  // namespace tavrine
