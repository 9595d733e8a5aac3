#pragma once
// Whether a screen may close now, as its adapter says. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class WaitBeforeDismiss : int {
  canDismissImmediately = 0,
  waitUntilPendingTasksComplete = 1,
  allTasksAreComplete = 2,
  doNotDismissDueToError = 3,
};

template <>
struct CodedEnumTable<WaitBeforeDismiss> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<WaitBeforeDismiss, int>, 4> cases{{
      {WaitBeforeDismiss::canDismissImmediately, 0},
      {WaitBeforeDismiss::waitUntilPendingTasksComplete, 1},
      {WaitBeforeDismiss::allTasksAreComplete, 2},
      {WaitBeforeDismiss::doNotDismissDueToError, 3},
  }};
};

}  // namespace tavrine
