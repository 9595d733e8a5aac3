#pragma once
// The entry views of a person's contact: the phone entry (a dialing-code field
// the user cannot type in, which opens the dialing-code picker when clicked or
// activated from the keyboard, and the national number) and the e-mail entry.
// The invite form, sign-in, sign-up and the profile editor share them; each
// reports edits to its InviteNewMemberProcessDelegate. GUI thread only.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

class QLineEdit;

namespace tavrine {

class InviteNewMemberProcessDelegate {
 public:
  virtual ~InviteNewMemberProcessDelegate() = default;
  virtual void didChangeEmail(const std::string& text) = 0;
  virtual void didChangePhoneNumber(const std::string& text) = 0;
  virtual void didRequestToSelectDialingCode() = 0;
};

// Lies over the dialing-code field and takes its clicks; it draws only its focus frame.
class ClickInterceptor final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ClickInterceptor(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class InviteByPhoneView final : public QWidget {
  Q_OBJECT
 public:
  explicit InviteByPhoneView(QWidget* parent = nullptr);
  QPointer<QLineEdit> inviteeCountryCode;
  QPointer<QLineEdit> inviteePhone;
  QPointer<ClickInterceptor> clickInterceptor;
  std::weak_ptr<InviteNewMemberProcessDelegate> delegate;

  // "+44", or "" when none is chosen.
  QString dialingCode() const;
  QString number() const;
  // Shows the code; dialingCodeChanged follows when it differs.
  void setDialingCode(const QString& codeWithPlus);
  void setNumber(const QString& number);
  // Neither the code nor the number can be changed (the profile shows them only).
  void setReadOnly(bool readOnly);
  QLineEdit* numberField() const;

  // Asks the delegate, and whoever listens to dialingCodeRequested, for a dialing code.
  Q_INVOKABLE void didRequestToSelectDialingCode();

 signals:
  void dialingCodeRequested();
  void dialingCodeChanged(const QString& codeWithPlus);
  void numberChanged(const QString& number);
};

class InviteByEmailView final : public QWidget {
  Q_OBJECT
 public:
  explicit InviteByEmailView(QWidget* parent = nullptr);
  QPointer<QLineEdit> inviteeEmail;
  std::weak_ptr<InviteNewMemberProcessDelegate> delegate;
};

}  // namespace tavrine
