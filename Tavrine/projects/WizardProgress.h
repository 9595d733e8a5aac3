#pragma once
// A wizard's progress as its adapter keeps it: the ordered steps it shows and
// the step its step list highlights. Used on the adapter's own scheduler.

#include <optional>
#include <vector>

#include "Tavrine/shared/coded/WizardStep.h"

namespace tavrine {

struct WizardProgress {
  std::vector<WizardStep> availableWizardSteps;
  std::optional<WizardStep> highlightedStep;

  // The step after the first occurrence of `leaving`, highlighted; endWizard
  // when `leaving` is last (highlight cleared) or absent (highlight kept).
  WizardStep nextWizardStep(WizardStep leaving);
};

}  // namespace tavrine
