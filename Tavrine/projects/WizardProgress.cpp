/*
 * Moves a wizard on by finding the step being left and highlighting its successor; an empty step
 * list gives endWizard at once.
 */
#include "Tavrine/projects/WizardProgress.h"

#include <algorithm>

namespace tavrine {

WizardStep WizardProgress::nextWizardStep(WizardStep leaving) {
  auto it = std::find(availableWizardSteps.begin(), availableWizardSteps.end(), leaving);
  if (it == availableWizardSteps.end()) return WizardStep::endWizard;
  if (++it == availableWizardSteps.end()) {
    highlightedStep.reset();
    return WizardStep::endWizard;
  }
  highlightedStep = *it;
  return *it;
}

}  // namespace tavrine
