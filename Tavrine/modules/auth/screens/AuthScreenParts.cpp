#include "Tavrine/modules/auth/screens/AuthScreenParts.h"

#include <phonenumbers/phonenumberutil.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <set>

#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/TextUtils.h"
#include "platform/fs/Folders.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/identity/Auth.h"
#include "platform/identity/IdentityError.h"
#include "platform/strings/Strings.h"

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
  QPointer<QObject> guard(context);
  QTimer::singleShot(Pacing::ms(delay), context, [guard, work = std::move(work)] {
    if (guard) work();
  });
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
  hide();
}

void NoticeBox::applyTone(Tone tone) {
  const char* asset = tone == Tone::error ? "color_error" : tone == Tone::success ? "color_success" : "color_secondary_blue";
  QColor fallback = tone == Tone::error ? QColor(255, 59, 48) : tone == Tone::success ? QColor(52, 199, 89)
                                                                                       : QColor(0, 122, 255);
  QColor base = namedColor(QString::fromLatin1(asset)).value_or(fallback);
  base.setAlpha(40);
  QPalette p = palette();
  p.setColor(QPalette::Window, base);
  setPalette(p);
}

void NoticeBox::showText(const QString& text) {
  label_->setText(text);
  show();
}

void NoticeBox::showText(const QString& text, Tone tone) {
  applyTone(tone);
  showText(text);
}

void NoticeBox::clear() {
  label_->clear();
  hide();
}

void NoticeBox::mouseReleaseEvent(QMouseEvent* event) {
  hide();
  event->accept();
}

QString shownFailureText(const std::exception_ptr& error) { return QString::fromStdString(errorMessage(error)); }

bool isWebSignInCancelled(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::identity::IdentityError& e) {
    return e.code() == platform::identity::IdentityErrorCode::webSignInCancelled;
  } catch (...) {
  }
  return false;
}

void setTermsSentence(QLabel* label) {
  const QString sentence = authText("agree_to_terms_of_service");
  const QString phrase = authText("terms_of_service");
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
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

const std::string& termsOfServiceUrl() {
  static const std::string url = BuildSettings::value("termsOfServiceUrl", "https://tavrine.io/terms");
  return url;
}

namespace {

struct DialingCode {
  QString label;
  QString code;  // with "+"
};

const std::vector<DialingCode>& dialingCodes() {
  static const std::vector<DialingCode> all = [] {
    std::vector<DialingCode> out;
    std::set<std::string> regions;
    const auto* util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    util->GetSupportedRegions(&regions);
    for (const auto& region : regions) {
      const int code = util->GetCountryCodeForRegion(region);
      if (code <= 0) continue;
      const auto territory = QLocale::codeToTerritory(QString::fromStdString(region));
      QString name = territory == QLocale::AnyTerritory ? QString::fromStdString(region)
                                                        : QLocale::territoryToString(territory);
      out.push_back({QStringLiteral("%1 (+%2)").arg(name).arg(code), QStringLiteral("+%1").arg(code)});
    }
    std::sort(out.begin(), out.end(), [](const DialingCode& a, const DialingCode& b) {
      return QString::localeAwareCompare(a.label, b.label) < 0;
    });
    return out;
  }();
  return all;
}

}  // namespace

PhoneNumberEntryView::PhoneNumberEntryView(QWidget* parent)
    : QWidget(parent), codes_(new QComboBox(this)), number_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("phoneNumberView"));
  codes_->setObjectName(QStringLiteral("inviteeCountryCode"));
  number_->setObjectName(QStringLiteral("inviteePhoneNumber"));
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  codes_->addItem(authText("title_select_country_code"), QString());
  for (const auto& d : dialingCodes()) codes_->addItem(d.label, d.code);
  codes_->setMaxVisibleItems(16);
  number_->setPlaceholderText(authText("member_phone_placeholder"));
  number_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  lay->addWidget(codes_, 2);
  lay->addWidget(number_, 3);
  connect(codes_, &QComboBox::currentIndexChanged, this, [this] { emit dialingCodeChanged(dialingCode()); });
  connect(number_, &QLineEdit::textChanged, this, [this](const QString& t) { emit numberChanged(t); });
}

QString PhoneNumberEntryView::dialingCode() const { return codes_->currentData().toString(); }
QString PhoneNumberEntryView::number() const { return number_->text(); }

void PhoneNumberEntryView::setDialingCode(const QString& codeWithPlus) {
  const int at = codes_->findData(codeWithPlus);
  if (at >= 0) {
    codes_->setCurrentIndex(at);
  } else if (!codeWithPlus.isEmpty()) {
    codes_->addItem(codeWithPlus, codeWithPlus);
    codes_->setCurrentIndex(codes_->count() - 1);
  } else {
    codes_->setCurrentIndex(0);
  }
}

void PhoneNumberEntryView::setNumber(const QString& number) { number_->setText(number); }

void PhoneNumberEntryView::setReadOnly(bool readOnly) {
  codes_->setEnabled(!readOnly);
  number_->setReadOnly(readOnly);
}

SignInNotification SignInNotification::make(SignInEvent event, SignUpMethod method) {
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
  static platform::rx::PublishSubject<SignInMessage> center;
  return center;
}

LocalOutbox::LocalOutbox(std::filesystem::path folder, std::shared_ptr<platform::identity::Auth> auth)
    : folder_(std::move(folder)), auth_(std::move(auth)) {}

std::optional<platform::identity::OutboxMessage> LocalOutbox::latest(platform::identity::OutboxMessage::Kind kind,
                                                                     const std::string& recipient) const {
  std::optional<platform::identity::OutboxMessage> found;
  for (auto& m : platform::identity::FolderMessageOutbox(folder_).messages()) {
    if (m.kind != kind) continue;
    if (!recipient.empty() && QString::fromStdString(m.recipient).compare(QString::fromStdString(recipient),
                                                                          Qt::CaseInsensitive) != 0)
      continue;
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
    QMetaObject::invokeMethod(guard, [guard, done, error] {
      if (guard) done(error);
    }, Qt::QueuedConnection);
  };
}

}  // namespace

void LocalOutbox::applyCode(const std::string& code, QObject* context, std::function<void(std::exception_ptr)> done) {
  auth_->applyActionCode(code, onGui(context, std::move(done)));
}

void LocalOutbox::confirmPasswordReset(const std::string& code, const std::string& newPassword, QObject* context,
                                       std::function<void(std::exception_ptr)> done) {
  auth_->confirmPasswordReset(code, newPassword, onGui(context, std::move(done)));
}

std::filesystem::path defaultOutboxFolder() { return platform::fs::dataDir() / "identity" / "outbox"; }

}  // namespace tavrine
