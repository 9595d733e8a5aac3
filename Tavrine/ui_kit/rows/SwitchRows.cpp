/*
 * Builds a row with two check boxes for one on/off state and passes the user's clicks to a
 * delegate. buildLayout() has to come first, because the other methods use the widgets it creates;
 * awakeFromNib() then picks the visible box and configure() fills in the model. A click travels
 * through reportToggle() to the delegate, together with the stored model. State set from code goes
 * through setSwitchOn() and is not reported.
 */
#include "Tavrine/ui_kit/rows/SwitchRows.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/rows/RowParts.h"

namespace tavrine {

void SwitchCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  switchButton = new QCheckBox(this);
  macCheckbox = new QCheckBox(this);
  optionLabel = new TavrineLabel(this);
  optionLabel->setWordWrap(true);
  infoButton = makeInfoButton(this);
  row->addWidget(switchButton);
  row->addWidget(macCheckbox);
  row->addWidget(optionLabel, 1);
  row->addWidget(infoButton);
  for (QCheckBox* box : {switchButton.data(), macCheckbox.data()})
    connect(box, &QCheckBox::clicked, this, [this](bool on) { reportToggle(on); });
  connect(infoButton, &QPushButton::clicked, this, [this] { didClickOnLearnMore(); });
  drawsSelection = false;
}

void SwitchCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  optionLabel->clear();
  infoButton->hide();
  macCheckbox->show();
  switchButton->hide();
  const int side = infoButton->width() - 2 * 4;  // 4 points of image inset on every side
  infoButton->setIconSize(QSize(side, side));
}

void SwitchCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  optionLabel->clear();
  infoButton->hide();
}

void SwitchCell::setSwitchOn(bool on) {
  setSelected(on);
  for (QCheckBox* box : {switchButton.data(), macCheckbox.data()}) {
    // setChecked() does not emit clicked, but it does emit toggled. The blocker silences that too
    // while code sets the state.
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  }
}

void SwitchCell::configure(const SwitchViewModel& model, std::weak_ptr<SwitchDelegate> d) {
  optionLabel->setText(qs(model.switchDescription));
  infoButton->setVisible(!model.switchFootnote.empty());
  // Beside other rows' info buttons it is heard by the option it explains.
  nameInfoButton(infoButton, model.switchDescription);
  setSwitchOn(model.isTurnedOn);
  const bool enabled = model.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  for (QCheckBox* box : {switchButton.data(), macCheckbox.data()}) box->setEnabled(enabled);
  delegate = std::move(d);
  viewModel = model;
}

void SwitchCell::reportToggle(bool isOn) {
  // Before the first configure() there is nothing to report on. The stored model is not updated by
  // a click, so isOn carries the new state while the model still holds the one last configured.
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didToggleSwitch(isOn, *viewModel);
}

void SwitchCell::didClickOnLearnMore() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didRequestLearnMore(*viewModel);
}

}  // namespace tavrine
