/*
 * Supplies the pieces that the account screens are put together from: localized text, delayed
 * work, a spacer that holds a form steady in its window, the notice box, the terms link and the
 * dialing-code sheet. It also carries sign-in notifications between windows over one process-wide
 * subject and reads the messages in a local outbox folder. Work that finishes later is tied to a
 * context object, and its callback is dropped once that object is gone. Pointers to widgets that
 * may be destroyed in the meantime are held weakly for the same reason.
 */
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <set>

#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/fs/Folders.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/pickers/InviteEntryViews.h"
#include "platform/identity/Auth.h"
#include "platform/identity/IdentityError.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AccessibleNotices.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

QString authText(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }

QString authTextFormat(const char* key, const std::string& argument) {
  return QString::fromStdString(platform::strings::localizedFormat(key, {argument}));
}

std::string trimmedText(const QString& text) {
  const std::string raw = text.toStdString();
  return std::string(trimmingWhiteSpaceAndNewlines(raw));
}

void afterDelay(QObject* context, std::chrono::milliseconds delay, std::function<void()> work) {
  // An empty guard stops the work, so a null context means it never runs. The delay passes through
  // Pacing, which cuts fractions: 50 ms at a scale of 0.01 is 0.5 and becomes 0, which still runs
  // the work later from the event loop.
  QPointer<QObject> guard(context);
  // A coarse timer may fire 5% early or late: a tenth of a second on a sign-in's pause.
  QTimer::singleShot(Pacing::ms(delay), Qt::PreciseTimer, context, [guard, work = std::move(work)] {
    if (guard) work();
  });
}

namespace {

// Watches the holder's events and resizes the spacer above the content to match. It is a child of
// the holder, so it goes when the holder does, and it lets every event pass on.
class SteadyRoom final : public QObject {
 public:
  SteadyRoom(QWidget* holder, QVBoxLayout* column, QSpacerItem* above)
      : QObject(holder), holder_(holder), column_(column), above_(above) {
    holder->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    // Resize covers a change of the panel, LayoutRequest a row that grew, appeared or went away,
    // and Show the first time the panel is seen.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
      place();
    return false;
  }

 private:
  void place() {
    const int now = above_->sizeHint().height();
    const int all = column_->hasHeightForWidth() ? column_->heightForWidth(holder_->width()) : column_->sizeHint().height();
    // The spacer's present height is taken out again, otherwise the room set last time would count
    // as content and change the next result.
    const int content = all - now;
    QWidget* window = holder_->window();
    const int top = holder_->mapTo(window, QPoint(0, 0)).y();
    // With a window 800 high, content of 300 and the holder 50 below the window's top, a third of
    // the spare height is 166, less 50 gives 116. A holder 400 high has room for only 100, so 100
    // is used. The inner max keeps the upper bound from falling below 0, which std::clamp does not
    // allow.
    const int room = std::clamp((window->height() - content) / 3 - top, 0, std::max(0, holder_->height() - content));
    // Invalidating the column posts another LayoutRequest, which leads back here. That second pass
    // finds the same room and stops, so the two don't chase each other.
    if (room == now) return;
    above_->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A changed spacer takes effect only once its layout is invalidated.
    column_->invalidate();
  }

  QWidget* holder_;
  QVBoxLayout* column_;
  QSpacerItem* above_;
};

}  // namespace

void addSteadyRoomAbove(QWidget* holder, QVBoxLayout* column) {
  auto* above = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  // The spacer is appended, so call this before adding the rows that should sit below it. The
  // column owns the spacer from here on.
  column->addSpacerItem(above);
  new SteadyRoom(holder, column, above);
}

NoticeBox::NoticeBox(Tone tone, QWidget* parent) : QFrame(parent), label_(new QLabel(this)) {
  setAutoFillBackground(true);
  setFrameShape(QFrame::StyledPanel);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(8, 6, 8, 6);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lay->addWidget(label_);
  applyTone(tone);
  // Starts hidden, and a hidden widget takes no space in its layout, so the form has no gap until
  // there is something to say.
  hide();
}

void NoticeBox::applyTone(Tone tone) {
  tone_ = tone;
  const char* asset = tone == Tone::error ? "color_error" : tone == Tone::success ? "color_success" : "color_secondary_blue";
  QColor fallback = tone == Tone::error ? QColor(255, 59, 48) : tone == Tone::success ? QColor(52, 199, 89)
                                                                                       : QColor(0, 122, 255);
  // The named colour wins, and the fixed one stands in when there is none. An alpha of 40 out of
  // 255 leaves a tint of about 16 percent, over which the text stays readable.
  QColor base = namedColor(QString::fromLatin1(asset)).value_or(fallback);
  base.setAlpha(40);
  QPalette p = palette();
  p.setColor(QPalette::Window, base);
  setPalette(p);
}

void NoticeBox::showText(const QString& text) {
  label_->setText(text);
  show();
  // Heard as it shows, or as its text changes: an error as an alert.
  platform::ui::announceNotice(this, tone_ == Tone::error ? platform::ui::NoticeKind::problem
                                                          : platform::ui::NoticeKind::information);
}

void NoticeBox::showText(const QString& text, Tone tone) {
  // The tone goes first, because showing the text also announces it, and the kind of announcement
  // depends on the stored tone.
  applyTone(tone);
  showText(text);
}

void NoticeBox::clear() {
  label_->clear();
  hide();
}

void NoticeBox::mouseReleaseEvent(QMouseEvent* event) {
  // Only hides: text() still returns the message after a tap, while clear() empties it as well.
  hide();
  event->accept();
}

QString shownFailureText(const std::exception_ptr& error) { return QString::fromStdString(errorMessage(error)); }

// The type of a stored exception can be found only by rethrowing it. A null pointer and every
// other kind of error give false, and nothing escapes to the caller.
bool isWebSignInCancelled(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::identity::IdentityError& e) {
    return e.code() == platform::identity::IdentityErrorCode::webSignInCancelled;
  } catch (...) {
  }
  return false;
}

void setTermsSentence(LinkLabel* label) {
  const QString sentence = authText("agree_to_terms_of_service");
  const QString phrase = authText("terms_of_service");
  // An empty or absent phrase gives -1, and the sentence is then shown without a link. In "Agree
  // to terms of service" the phrase "Terms of Service" is found at 9 and is 16 long. The link's
  // text is cut from the sentence, so it keeps the sentence's own lower case.
  const int at = phrase.isEmpty() ? -1 : sentence.indexOf(phrase, 0, Qt::CaseInsensitive);
  const QString blue = primaryBlue().name();
  auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
  QString html;
  if (at < 0) {
    html = esc(sentence);
  } else {
    html = esc(sentence.left(at)) + QStringLiteral("<a href=\"terms\" style=\"color:%1; text-decoration: underline;\">").arg(blue) +
           esc(sentence.mid(at, phrase.size())) + QStringLiteral("</a>") + esc(sentence.mid(at + phrase.size()));
  }
  label->setTextFormat(Qt::RichText);
  label->setText(html);
  label->setWordWrap(true);
}

const std::string& termsOfServiceUrl() {
  // Read at the first call and kept for the life of the process.
  static const std::string url = BuildSettings::value("termsOfServiceUrl", "https://tavrine.io/terms");
  return url;
}

void presentDialingCodePicker(platform::ui::ViewController& screen, const DialingCodePickerFactory& factory,
                              InviteByPhoneView* entry) {
  if (!factory || !entry) return;
  auto picker = factory();
  if (!picker) return;
  // The form may be closed while the sheet is still open, so the entry is held weakly and a late
  // choice is ignored.
  QPointer<InviteByPhoneView> target(entry);
  picker->countryCodeSelectionObserver = [target](const DialingCodeSelectionViewModel& row) {
    if (target) target->setDialingCode(QString::fromStdString(row.formattedDialingCode()));
  };
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  auto navigation = std::make_shared<platform::ui::NavigationController>(picker);
  navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
  screen.present(navigation, true);
}

SignInNotification SignInNotification::make(SignInEvent event, SignUpMethod method) {
  // Goes through fromRaw, so a name built here and one received as text get their event in the
  // same way.
  return fromRaw(std::string(notificationPrefix) + "." + std::string(toRaw(method)) + "." + std::string(toRaw(event)));
}

SignInNotification SignInNotification::fromRaw(std::string rawValue) {
  SignInNotification n;
  n.event = SignInEvent::signInError;
  for (SignInEvent e : tavrine::allCases<SignInEvent>()) {
    if (rawValue.find(toRaw(e)) != std::string::npos) {
      n.event = e;
      break;
    }
  }
  // Moved only now, since the loop above still searches it.
  n.rawValue = std::move(rawValue);
  return n;
}

std::vector<SignInNotification> SignInNotification::allCases() {
  std::vector<SignInNotification> out;
  for (SignInEvent e : tavrine::allCases<SignInEvent>())
    for (SignUpMethod m : tavrine::allCases<SignUpMethod>()) out.push_back(make(e, m));
  return out;
}

platform::rx::PublishSubject<SignInMessage>& signInNotificationCenter() {
  // Created at first use. The subject replays nothing, so a screen has to subscribe before the
  // message is posted.
  static platform::rx::PublishSubject<SignInMessage> center;
  return center;
}

LocalOutbox::LocalOutbox(std::filesystem::path folder, std::shared_ptr<platform::identity::Auth> auth)
    : folder_(std::move(folder)), auth_(std::move(auth)) {}

std::optional<platform::identity::OutboxMessage> LocalOutbox::latest(platform::identity::OutboxMessage::Kind kind,
                                                                     const std::string& recipient) const {
  std::optional<platform::identity::OutboxMessage> found;
  // The folder is read on every call, so a message written a moment ago is found.
  for (auto& m : platform::identity::FolderMessageOutbox(folder_).messages()) {
    if (m.kind != kind) continue;
    // An empty recipient matches all messages of the kind; otherwise letter case is ignored.
    if (!recipient.empty() && QString::fromStdString(m.recipient).compare(QString::fromStdString(recipient),
                                                                          Qt::CaseInsensitive) != 0)
      continue;
    // With equal times the one listed later wins: 100, 300, 300 gives the third.
    if (!found || m.createdAtMs >= found->createdAtMs) found = std::move(m);
  }
  return found;
}

namespace {

// Hands an identity completion back to the GUI thread.
std::function<void(std::exception_ptr)> onGui(QObject* context, std::function<void(std::exception_ptr)> done) {
  QPointer<QObject> guard(context);
  return [guard, done = std::move(done)](std::exception_ptr error) {
    if (!guard) return;
    // Queued even when the identity call finishes at once, so `done` runs later from the event
    // loop and not inside the call that started it. The guard is checked again there.
    QMetaObject::invokeMethod(guard, [guard, done, error] {
      if (guard) done(error);
    }, Qt::QueuedConnection);
  };
}

}  // namespace

void LocalOutbox::applyCode(const std::string& code, QObject* context, std::function<void(std::exception_ptr)> done) {
  // Losing the context drops only the callback; the request that was started is not withdrawn.
  auth_->applyActionCode(code, onGui(context, std::move(done)));
}

void LocalOutbox::confirmPasswordReset(const std::string& code, const std::string& newPassword, QObject* context,
                                       std::function<void(std::exception_ptr)> done) {
  auth_->confirmPasswordReset(code, newPassword, onGui(context, std::move(done)));
}

std::filesystem::path defaultOutboxFolder() { return platform::fs::dataDir() / "identity" / "outbox"; }

}  // namespace tavrine
