#pragma once
// One row of a wizard's list of steps; rows are identified by value.

#include <functional>

#include "Tavrine/shared/coded/WizardStep.h"

namespace tavrine {

struct WizardStepAndState {
  WizardStep step = WizardStep::notAStep;
  bool completed = false;
  bool highlighted = false;
  bool operator==(const WizardStepAndState&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::WizardStepAndState> {
  std::size_t operator()(const tavrine::WizardStepAndState& s) const noexcept {
    std::size_t h = std::hash<int>()(static_cast<int>(s.step));
    h = h * 31 + s.completed;
    return h * 31 + s.highlighted;
  }
};
