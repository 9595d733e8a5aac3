#pragma once
// A suppressible warning for the screen to show (see AlertPresenting::showDoNotWarnMeAlert).

#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/coded/DoNotWarnMeAgain.h"
#include "platform/ui/AlertAction.h"

namespace tavrine {

struct DoNotWarnMeAlertPayload {
  std::string title;
  std::string message;
  std::optional<std::string> learnMoreUrl;
  DoNotWarnMeAgain doNotWarnMeAgain = DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages;
  // Runs when the user picks "common_do_not_warn_me_again"; records the suppression.
  std::function<void(const platform::ui::AlertAction&)> doNotWarnMeAgainActionHandler;
};

}  // namespace tavrine
