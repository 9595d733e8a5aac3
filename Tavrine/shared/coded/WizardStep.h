#pragma once
// The steps of the wizard screens, compared by case. `endWizard` stands for
// the end of a wizard, `notAStep` for a screen that is no wizard step.

namespace tavrine {

enum class WizardStep {
  chooseFileFormat,
  selectScope,
  selectLanguage,
  endWizard,
  notAStep,
};

}  // namespace tavrine
