#pragma once
// What the sign-in and sign-up screens share: the form column centred in a
// scroll area, the e-mail and password fields, the phone entry with its hint
// and the dialing-code picker, the terms row, the error box, the alerts, and
// the bare window around them while they show. GUI thread only.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Tavrine/modules/auth/SignInOrUpViewModel.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/pickers/InviteEntryViews.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ValidForm.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tavrine {

class VerifyPhoneViewController;

class AccountFormViewController : public BaseViewController {
  Q_OBJECT
 public:
  using VerifyPhoneFactory = std::function<std::shared_ptr<VerifyPhoneViewController>()>;

  // (title, message) pairs shown as alerts.
  const platform::rx::PublishRelay<std::pair<std::string, std::string>> infoAlert;

  QPointer<QLineEdit> usernameTextField, passwordTextField;
  QPointer<QWidget> phoneNumberContainer;
  QPointer<InviteByPhoneView> phoneNumberView;
  // Makes the dialing-code picker the phone entry opens; set by the factory.
  std::function<std::shared_ptr<DialingCodeSelectionViewController>()> countryCodeSelectionVCFactory;
  QPointer<LinkLabel> howToProvidePhoneNumber, termsAndConditionsLabel;
  QPointer<QCheckBox> tosAcceptanceCheckbox;
  QPointer<NoticeBox> errorLabelContainer;

  Q_INVOKABLE void didTapOnHowToEnterPhoneNumber();

 protected:
  using BaseViewController::BaseViewController;

  // The scroll area named `objectName` and the column the form goes into; the
  // column opens with a stretch. `finishForm` adds the error box and sets the view.
  struct FormFrame {
    QScrollArea* scroll = nullptr;
    QWidget* root = nullptr;
    QVBoxLayout* column = nullptr;
  };
  FormFrame beginForm(const char* objectName);
  void finishForm(const FormFrame& frame);
  // The e-mail and password fields, the password hidden, into `layout`.
  void addCredentialFields(QWidget* parent, QVBoxLayout* layout);
  // The phone entry and its hint, into `layout`.
  void addPhoneEntry(QWidget* parent, QVBoxLayout* layout);
  // The checkbox and the terms sentence beside it.
  QHBoxLayout* makeTermsRow(QWidget* parent);

  // The screen's title and close button, the fields' placeholders and the
  // phone hint's text with its Learn more link.
  void setupFormTexts(const char* titleKey);

  // The phone entry's code and number and the terms' acceptance into the
  // adapter, the button enabled while the adapter's form is valid, and the
  // alerts shown.
  template <class Adapter>
  void bindFormCommon(const std::shared_ptr<Adapter>& adapter, QPushButton* submit);

  // Phone verification on this screen's stack, for the account the form describes.
  void pushVerifyPhone(const VerifyPhoneFactory& factory, SignInOrUpViewModel info);

  void viewWillAppear(bool animated) override;

 private:
  void bindValidityAndAlerts(const platform::rx::BehaviorRelay<ValidForm>& valid, QPushButton* submit);
};

template <class Adapter>
void AccountFormViewController::bindFormCommon(const std::shared_ptr<Adapter>& adapter, QPushButton* submit) {
  QWidget* v = view();
  QObject::connect(phoneNumberView, &InviteByPhoneView::dialingCodeRequested, v, [this] {
    presentDialingCodePicker(*this, countryCodeSelectionVCFactory, phoneNumberView);
  });
  QObject::connect(phoneNumberView, &InviteByPhoneView::dialingCodeChanged, v, [adapter](const QString& code) {
    adapter->dialingCodeWithPrefixRelay.accept(trimmedText(code));
  });
  QObject::connect(phoneNumberView, &InviteByPhoneView::numberChanged, v, [adapter](const QString& number) {
    adapter->phoneNumberRelay.accept(number.toStdString());
  });
  QObject::connect(tosAcceptanceCheckbox, &QCheckBox::toggled, v, [this, adapter](bool on) {
    errorLabelContainer->clear();
    adapter->tosAcceptanceRelay.accept(on);
  });
  bindValidityAndAlerts(adapter->validFormRelay(), submit);
}

}  // namespace tavrine
