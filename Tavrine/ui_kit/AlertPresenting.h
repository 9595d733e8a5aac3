#pragma once
// The alert operations every screen uses: each builds one alert, tints it with
// "color_primary_blue" (the system blue when missing), presents it from the screen and
// returns it. GUI thread only.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/DoNotWarnMeAlertPayload.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "platform/ui/AlertAction.h"

namespace platform::ui {
class AlertController;
class ViewController;
}  // namespace platform::ui

namespace tavrine {

using AlertHandler = std::function<void(const platform::ui::AlertAction&)>;
using AlertPtr = std::shared_ptr<platform::ui::AlertController>;

AlertPtr showInfoAlert(platform::ui::ViewController& screen, const InfoAlert& alert);
// `lines` in a list that scrolls, under the title, and OK: however many, the
// alert fits an 800 x 600 screen with its button in view.
AlertPtr showListAlert(platform::ui::ViewController& screen, const std::string& title, std::vector<std::string> lines);
AlertPtr showLearnMoreAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                            std::optional<std::string> message, const std::string& link);
AlertPtr showAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                   std::optional<std::string> message, std::optional<std::string> actionTitle = std::nullopt,
                   AlertHandler handler = {});
AlertPtr showTwoActionAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                            std::optional<std::string> message, const std::string& firstTitle, AlertHandler first,
                            const std::string& secondTitle, AlertHandler second);
// Shown as cancel, default, destructive, whatever the order of the arguments.
AlertPtr showThreeActionAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                              std::optional<std::string> message, const std::string& defaultTitle,
                              AlertHandler defaultHandler, const std::string& cancelTitle, AlertHandler cancelHandler,
                              const std::string& destructiveTitle, AlertHandler destructiveHandler);
// "Leave without saving?": Cancel stays; Save (`saveTitle`) is offered only with a `save`, for a
// form that can be saved; "Do not save" runs `leave`.
AlertPtr showLeavingWithoutSavingAlert(platform::ui::ViewController& screen, AlertHandler save, AlertHandler leave,
                                       const std::string& saveTitle = {});
AlertPtr showDeleteConfirmation(platform::ui::ViewController& screen, std::optional<std::string> message,
                                AlertHandler onDelete = {}, AlertHandler onCancel = {},
                                bool deleteRemovesTheOpenersRow = false);
// The message of a TavrineError is its localized description; any other error gives its what().
AlertPtr showErrorAlert(platform::ui::ViewController& screen, const std::exception_ptr& error,
                        std::optional<platform::ui::AlertAction> action = std::nullopt);
AlertPtr showErrorAlertWithRetry(platform::ui::ViewController& screen, const std::exception_ptr& error,
                                 AlertHandler retry);
AlertPtr showAppKillSwitchAlert(platform::ui::ViewController& screen);
AlertPtr showDoNotWarnMeAlert(platform::ui::ViewController& screen, const DoNotWarnMeAlertPayload& payload);

std::string errorMessage(const std::exception_ptr& error);
// How links open and how the kill switch ends the program; tests replace them.
void setLinkOpener(std::function<void(const std::string& url)> opener);
void openLink(const std::string& url);
void setProcessTerminator(std::function<void(int status)> terminate);

}  // namespace tavrine
