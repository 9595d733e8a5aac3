/*
 * Builds the app's alerts out of a few shared pieces. Each show function assembles its texts and
 * actions and hands them to present, which creates, fills and shows the controller; ok and
 * learnMore supply the recurring buttons. Error alerts get their text from errorMessage. Opening a
 * link and ending the process go through two replaceable functions, looked up when a button is
 * pressed rather than when the alert is built.
 */
#include "Tavrine/ui_kit/AlertPresenting.h"

#include <QDesktopServices>
#include <QUrl>
#include <cstdlib>
#include <vector>

#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/data/StoreFailureText.h"
#include "platform/docdb/DocdbError.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

using platform::strings::localized;
using platform::ui::AlertAction;
using platform::ui::AlertController;

namespace {
// Returns a reference to a function-local static, so setLinkOpener can assign through it; the
// default is created on first use and hands the link to the desktop.
std::function<void(const std::string&)>& linkOpener() {
  static std::function<void(const std::string&)> f = [](const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  return f;
}
std::function<void(int)>& terminator() {
  static std::function<void(int)> f = [](int status) { std::exit(status); };
  return f;
}

// Buttons are added in the order of `actions`, so each caller decides the order by how it builds
// the vector. Actions, lines and tint are set before the screen presents the alert. The returned
// pointer shares ownership with whoever presents it.
AlertPtr present(platform::ui::ViewController& screen, std::optional<std::string> title,
                 std::optional<std::string> message, std::vector<AlertAction> actions,
                 std::vector<std::string> lines = {}) {
  auto alert = std::make_shared<AlertController>(std::move(title), std::move(message));
  for (auto& a : actions) alert->addAction(std::move(a));
  alert->setListedLines(std::move(lines));
  alert->tintColor = platform::ui::namedColorOr("color_primary_blue", platform::ui::kSystemBlue);
  screen.present(alert, true);
  return alert;
}

// The empty handler means that this button runs no code of the caller's.
AlertAction ok() { return {localized("common_ok"), AlertAction::Style::defaultStyle, {}}; }

AlertAction learnMore(const std::string& link) {
  // The link is captured by value because the button is pressed after the caller's string may be
  // gone.
  return {localized("common_learn_more"), AlertAction::Style::defaultStyle,
          [link](const AlertAction&) { openLink(link); }};
}
}  // namespace

void setLinkOpener(std::function<void(const std::string&)> opener) { linkOpener() = std::move(opener); }
void openLink(const std::string& url) { linkOpener()(url); }
void setProcessTerminator(std::function<void(int)> terminate) { terminator() = std::move(terminate); }

// Tries the most specific source first: a TavrineError's own description, then a text for the
// store's status, then what(). A null pointer, or a thrown object that is not a std::exception,
// ends at the general localized message, so a caller may pass any exception_ptr.
std::string errorMessage(const std::exception_ptr& error) {
  if (auto t = castToTavrineError(error)) return t->errorDescription();
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    return storeFailureText(e.status());
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return localized("unexpected_error");
}

AlertPtr showInfoAlert(platform::ui::ViewController& screen, const InfoAlert& info) {
  std::vector<AlertAction> actions;
  // The link button is optional and comes before OK; without a link, OK stands alone.
  if (info.externalLink) actions.push_back(learnMore(*info.externalLink));
  actions.push_back(ok());
  return present(screen, info.title, info.message, std::move(actions));
}

AlertPtr showListAlert(platform::ui::ViewController& screen, const std::string& title, std::vector<std::string> lines) {
  return present(screen, title, std::nullopt, {ok()}, std::move(lines));
}

AlertPtr showLearnMoreAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                            std::optional<std::string> message, const std::string& link) {
  return present(screen, std::move(title), std::move(message), {learnMore(link), ok()});
}

AlertPtr showAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                   std::optional<std::string> message, std::optional<std::string> actionTitle, AlertHandler handler) {
  // Only an absent title falls back to the localized OK; an empty string is used as given. With
  // the default handler the button runs nothing.
  return present(screen, std::move(title), std::move(message),
                 {{actionTitle ? *actionTitle : localized("common_ok"), AlertAction::Style::defaultStyle,
                   std::move(handler)}});
}

AlertPtr showTwoActionAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                            std::optional<std::string> message, const std::string& firstTitle, AlertHandler first,
                            const std::string& secondTitle, AlertHandler second) {
  return present(screen, std::move(title), std::move(message),
                 {{firstTitle, AlertAction::Style::defaultStyle, std::move(first)},
                  {secondTitle, AlertAction::Style::defaultStyle, std::move(second)}});
}

AlertPtr showThreeActionAlert(platform::ui::ViewController& screen, std::optional<std::string> title,
                              std::optional<std::string> message, const std::string& defaultTitle,
                              AlertHandler defaultHandler, const std::string& cancelTitle, AlertHandler cancelHandler,
                              const std::string& destructiveTitle, AlertHandler destructiveHandler) {
  // The styles are tied to the argument names, so a caller's handlers must match them:
  // cancelHandler runs under the cancel style even though it is passed after defaultHandler.
  return present(screen, std::move(title), std::move(message),
                 {{cancelTitle, AlertAction::Style::cancel, std::move(cancelHandler)},
                  {defaultTitle, AlertAction::Style::defaultStyle, std::move(defaultHandler)},
                  {destructiveTitle, AlertAction::Style::destructive, std::move(destructiveHandler)}});
}

AlertPtr showLeavingWithoutSavingAlert(platform::ui::ViewController& screen, AlertHandler save, AlertHandler leave,
                                       const std::string& saveTitle) {
  std::vector<AlertAction> actions{{localized("common_cancel"), AlertAction::Style::cancel, {}}};
  // An empty std::function tests as false, so without `save` the alert has two buttons, Cancel and
  // the destructive one. An empty `saveTitle` falls back to the localized "common_save".
  if (save)
    actions.push_back({saveTitle.empty() ? localized("common_save") : saveTitle, AlertAction::Style::defaultStyle,
                       std::move(save)});
  actions.push_back({localized("do_not_save"), AlertAction::Style::destructive, std::move(leave)});
  return present(screen, localized("leaving_without_saving_title"), localized("leaving_without_saving_message"),
                 std::move(actions));
}

AlertPtr showDeleteConfirmation(platform::ui::ViewController& screen, std::optional<std::string> message,
                                AlertHandler onDelete, AlertHandler onCancel, bool deleteRemovesTheOpenersRow) {
  // Both handlers may be empty. The flag about the opener's row travels with the delete action
  // alone, as cancelling removes nothing.
  return present(screen, localized("common_confirm_delete"), std::move(message),
                 {{localized("common_cancel"), AlertAction::Style::cancel, std::move(onCancel)},
                  {localized("common_delete"), AlertAction::Style::destructive, std::move(onDelete), true,
                   deleteRemovesTheOpenersRow}});
}

AlertPtr showErrorAlert(platform::ui::ViewController& screen, const std::exception_ptr& error,
                        std::optional<AlertAction> action) {
  // A given action replaces OK instead of joining it, so this alert has exactly one button either
  // way.
  return present(screen, localized("common_error"), errorMessage(error), {action ? *action : ok()});
}

AlertPtr showErrorAlertWithRetry(platform::ui::ViewController& screen, const std::exception_ptr& error,
                                 AlertHandler retry) {
  // OK carries no handler, so declining leaves the failed work alone; only the second button calls
  // `retry`.
  return present(screen, localized("common_error"), errorMessage(error),
                 {ok(), {localized("title_retry"), AlertAction::Style::defaultStyle, std::move(retry)}});
}

AlertPtr showAppKillSwitchAlert(platform::ui::ViewController& screen) {
  // The single button offers no way to carry on. Its handler fetches the terminator when pressed,
  // so a replacement set after the alert was shown still applies; the status passed is 0.
  return present(screen, localized("app_kill_switch_title"), localized("app_kill_switch_message"),
                 {{localized("title_shut_down"), AlertAction::Style::defaultStyle,
                   [](const AlertAction&) { terminator()(0); }}});
}

AlertPtr showDoNotWarnMeAlert(platform::ui::ViewController& screen, const DoNotWarnMeAlertPayload& payload) {
  // The handler is copied out of the payload, which is only a const reference here and need not
  // outlive the call.
  std::vector<AlertAction> actions{{localized("common_do_not_warn_me_again"), AlertAction::Style::defaultStyle,
                                    payload.doNotWarnMeAgainActionHandler}};
  // With a link the order is do-not-warn, learn more, OK; without one the middle button is left
  // out.
  if (payload.learnMoreUrl) actions.push_back(learnMore(*payload.learnMoreUrl));
  actions.push_back(ok());
  return present(screen, payload.title, payload.message, std::move(actions));
}

}  // namespace tavrine
