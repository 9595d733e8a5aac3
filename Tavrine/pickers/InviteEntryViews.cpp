/*
 * Builds the phone and e-mail entries and passes edits on to a weakly held delegate. In the phone
 * entry the code field is display only: a transparent button laid over it takes clicks and
 * keyboard focus, and its click asks for a code. The answer comes back through setDialingCode,
 * called from outside. The phone entry also emits signals, so it works with listeners, a delegate
 * or both.
 */
#include "Tavrine/pickers/InviteEntryViews.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

QString localizedText(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }

}  // namespace

// Covers its parent from the start and follows it through the event filter, since a child widget
// outside a layout does not resize with its parent.
ClickInterceptor::ClickInterceptor(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("clickInterceptor"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(localizedText("title_country_codes"));
  if (parent) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
}

// Painting nothing without focus leaves the field's text beneath visible.
void ClickInterceptor::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// Handing the event on to the base class lets the parent still process its own resize.
bool ClickInterceptor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QAbstractButton::eventFilter(watched, event);
}

InviteByPhoneView::InviteByPhoneView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("phoneNumberView"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  inviteeCountryCode = new QLineEdit(this);
  inviteeCountryCode->setObjectName(QStringLiteral("inviteeCountryCode"));
  inviteeCountryCode->setPlaceholderText(localizedText("address_label_country"));
  // Read-only and without focus, the field is skipped by Tab, which stops at the button above it
  // instead.
  inviteeCountryCode->setReadOnly(true);
  inviteeCountryCode->setFocusPolicy(Qt::NoFocus);
  clickInterceptor = new ClickInterceptor(inviteeCountryCode);
  inviteePhone = new QLineEdit(this);
  inviteePhone->setObjectName(QStringLiteral("inviteePhoneNumber"));
  inviteePhone->setPlaceholderText(localizedText("member_phone_placeholder"));
  inviteePhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  row->addWidget(inviteeCountryCode, 2);
  row->addWidget(inviteePhone, 3);
  // Giving focus to the whole view puts the cursor in the number, not on the code.
  setFocusProxy(inviteePhone);
  connect(clickInterceptor, &QAbstractButton::clicked, this, [this] { didRequestToSelectDialingCode(); });
  // textChanged also fires when the program sets the text, so setNumber reports like typing does;
  // setting the same text again reports nothing.
  connect(inviteePhone, &QLineEdit::textChanged, this, [this](const QString& t) {
    emit numberChanged(t);
    if (auto d = delegate.lock()) d->didChangePhoneNumber(t.toStdString());
  });
}

QString InviteByPhoneView::dialingCode() const { return inviteeCountryCode->text(); }
QString InviteByPhoneView::number() const { return inviteePhone->text(); }
QLineEdit* InviteByPhoneView::numberField() const { return inviteePhone; }

// Setting "+44" over "+44" stays silent, which also stops a listener that sets the code back from
// looping. The delegate is not told of a new code; listeners learn of it by the signal.
void InviteByPhoneView::setDialingCode(const QString& codeWithPlus) {
  if (inviteeCountryCode->text() == codeWithPlus) return;
  inviteeCountryCode->setText(codeWithPlus);
  emit dialingCodeChanged(codeWithPlus);
}

void InviteByPhoneView::setNumber(const QString& number) { inviteePhone->setText(number); }

// Hiding the button as well as disabling it takes it out of the Tab order and removes its focus
// frame. The setters still work, because a read-only QLineEdit refuses just the user's edits.
void InviteByPhoneView::setReadOnly(bool readOnly) {
  clickInterceptor->setEnabled(!readOnly);
  clickInterceptor->setVisible(!readOnly);
  inviteePhone->setReadOnly(readOnly);
}

// Signal listeners run first, then the delegate if it still exists; with both connected, both are
// asked.
void InviteByPhoneView::didRequestToSelectDialingCode() {
  emit dialingCodeRequested();
  if (auto d = delegate.lock()) d->didRequestToSelectDialingCode();
}

InviteByEmailView::InviteByEmailView(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  inviteeEmail = new QLineEdit(this);
  inviteeEmail->setObjectName(QStringLiteral("inviteeEmail"));
  inviteeEmail->setPlaceholderText(localizedText("member_email_placeholder"));
  row->addWidget(inviteeEmail);
  setFocusProxy(inviteeEmail);
  // There is no signal here, so without a living delegate an edit goes unreported and the text is
  // read from the field.
  connect(inviteeEmail, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (auto d = delegate.lock()) d->didChangeEmail(t.toStdString());
  });
}

}  // namespace tavrine
