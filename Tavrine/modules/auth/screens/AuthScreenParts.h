#pragma once
// What the account screens share: the error and notice boxes (a tap hides
// them), the terms sentence, the phone entry, the pauses between a tap and
// its request, the in-process sign-in notifications between windows, and
// the messages the embedded identity service keeps in its outbox instead of
// sending them. GUI thread only, except where said.

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/coded/SignInEvent.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"
#include "Tavrine/shared/coded/SignUpMethod.h"
#include "platform/identity/Account.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/rx/PublishSubject.h"

class QLineEdit;
class QObject;
class QVBoxLayout;

namespace platform::identity {
class Auth;
}

namespace platform::ui {
class ViewController;
}

namespace tavrine {

class DialingCodeSelectionViewController;
class InviteByPhoneView;

QString authText(const char* key);
QString authTextFormat(const char* key, const std::string& argument);

// What a user typed, without white space and line breaks at either end.
std::string trimmedText(const QString& text);

// The pauses the sign-in screens keep between a tap and its request. Tests
// shorten them through `scale`.
struct Pacing {
  static inline double scale = 1.0;
  static int ms(std::chrono::milliseconds d) { return int(double(d.count()) * scale); }
};

// Runs `work` on the GUI thread after `delay`, unless `context` is gone by then.
void afterDelay(QObject* context, std::chrono::milliseconds delay, std::function<void()> work);

// The room above a centred column's content, added to `column` (the layout
// of `holder`) where a stretch would go: a third of the height the window
// leaves the content, not the panel, so the content keeps its place in the
// window while rows at the window's foot come and go; only the room below it
// gives way, unless the panel is too short for both.
void addSteadyRoomAbove(QWidget* holder, QVBoxLayout* column);

// A coloured box with one wrapping line of text; tapping it hides it.
class NoticeBox final : public QFrame {
  Q_OBJECT
 public:
  enum class Tone { error, notice, success };
  NoticeBox(Tone tone, QWidget* parent = nullptr);
  void showText(const QString& text);
  void showText(const QString& text, Tone tone);
  void clear();
  QString text() const { return label_->text(); }
  QLabel* label() const { return label_; }

 protected:
  void mouseReleaseEvent(class QMouseEvent* event) override;

 private:
  void applyTone(Tone tone);
  QLabel* label_;
  Tone tone_ = Tone::notice;
};

// The text of an error as the user reads it: a TavrineError's or identity
// error's message, else the error's own text.
QString shownFailureText(const std::exception_ptr& error);
// A federated sign-in the user cancelled (or whose window was closed).
bool isWebSignInCancelled(const std::exception_ptr& error);

// "Agree to terms of service" with the first case-insensitive occurrence of
// the terms phrase in primary blue and underlined; the whole label is a link.
void setTermsSentence(LinkLabel* label);
// The terms page of the web site (setting "termsOfServiceUrl").
const std::string& termsOfServiceUrl();

// Opens the dialing-code picker in a sheet over `screen`; the chosen code goes
// into the phone entry (which reports it as dialingCodeChanged).
using DialingCodePickerFactory = std::function<std::shared_ptr<DialingCodeSelectionViewController>()>;
void presentDialingCodePicker(platform::ui::ViewController& screen, const DialingCodePickerFactory& factory,
                              InviteByPhoneView* entry);

// The notifications the federated sign-in window sends the sign-in screen:
// "io.tavrine.notification.<method>.<event>", in this process only.

struct SignInNotification {
  std::string rawValue;
  SignInEvent event = SignInEvent::signInError;
  static constexpr std::string_view notificationPrefix = "io.tavrine.notification";
  static SignInNotification make(SignInEvent event, SignUpMethod method);
  // The event is the first whose name occurs in the text; signInError when none does.
  static SignInNotification fromRaw(std::string rawValue);
  // The 28 names, event-major.
  static std::vector<SignInNotification> allCases();
};

struct SignInMessage {
  SignInNotification name;
  std::optional<std::string> signUpMethod;  // the method's raw value
  std::exception_ptr error;
  std::optional<platform::identity::Credential> credential;
  const void* sender = nullptr;
};

// The process's one channel for them; delivers on the poster's thread.
platform::rx::PublishSubject<SignInMessage>& signInNotificationCenter();

// The messages the embedded identity service leaves in its outbox folder
// (nothing is mailed on one machine), and the follow-ups the program offers
// for them: applying a verification code, setting a new password.
class LocalOutbox {
 public:
  LocalOutbox(std::filesystem::path folder, std::shared_ptr<platform::identity::Auth> auth);
  virtual ~LocalOutbox() = default;
  std::optional<platform::identity::OutboxMessage> latest(platform::identity::OutboxMessage::Kind kind,
                                                          const std::string& recipient) const;
  // `done` runs on the GUI thread with the failure, or null.
  void applyCode(const std::string& code, QObject* context, std::function<void(std::exception_ptr)> done);
  void confirmPasswordReset(const std::string& code, const std::string& newPassword, QObject* context,
                            std::function<void(std::exception_ptr)> done);
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::shared_ptr<platform::identity::Auth> auth_;
};

// The outbox of the embedded service under the data folder.
std::filesystem::path defaultOutboxFolder();

}  // namespace tavrine
