/*
 * Builds the form shared by the account screens in steps that a derived screen calls in order.
 * beginForm makes the scroll area and its column, the add and make methods fill the column, and
 * finishForm closes it and sets the view. Setting the texts and binding come after that, because
 * they use view() and the widgets made earlier. Messages for the user go through infoAlert, and a
 * form that is accepted leads on to phone verification on the same navigation stack.
 */
#include "Tavrine/modules/auth/screens/AccountFormViewController.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/modules/auth/screens/VerifyPhoneViewController.h"
#include "Tavrine/modules/auth/adapters/VerifyPhoneAdapter.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// The scroll area and root are created without a parent. finishForm is what gives them owners, the
// root going to the scroll area and the scroll area to the screen, so each frame begun here has to
// be passed to it.
AccountFormViewController::FormFrame AccountFormViewController::beginForm(const char* objectName) {
  FormFrame f;
  f.scroll = new QScrollArea;
  f.scroll->setObjectName(QString::fromLatin1(objectName));
  f.scroll->setWidgetResizable(true);
  f.scroll->setFrameShape(QFrame::NoFrame);
  // The form's controls are the stops; the area scrolls to the one with the focus.
  f.scroll->setFocusPolicy(Qt::NoFocus);
  f.root = new QWidget;
  auto* outer = new QHBoxLayout(f.root);
  f.column = new QVBoxLayout;
  // The stretches 1, 3 and 1 give the column about three fifths of the width: near 600 of 1000
  // pixels, before margins and as long as the rows' minimum width allows it.
  outer->addStretch(1);
  outer->addLayout(f.column, 3);
  outer->addStretch(1);
  // Held at a fixed height from the top: a row coming or going at the window's foot (a notice)
  // moves nothing under the keyboard, so that what is typed stays in the field it was meant for.
  f.column->addSpacing(int(macIdiomScale(64)));
  return f;
}

void AccountFormViewController::finishForm(const FormFrame& f) {
  errorLabelContainer = new NoticeBox(NoticeBox::Tone::error, f.root);
  errorLabelContainer->setObjectName(QStringLiteral("errorLabelContainer"));
  f.column->addWidget(errorLabelContainer);
  // Takes up the spare height below the error box, so the rows stay together at the top instead of
  // being spread over the panel.
  f.column->addStretch(1);
  f.scroll->setWidget(f.root);
  setView(f.scroll);
}

void AccountFormViewController::addCredentialFields(QWidget* parent, QVBoxLayout* layout) {
  usernameTextField = new QLineEdit(parent);
  usernameTextField->setObjectName(QStringLiteral("usernameTextField"));
  passwordTextField = new QLineEdit(parent);
  passwordTextField->setObjectName(QStringLiteral("passwordTextField"));
  passwordTextField->setEchoMode(QLineEdit::Password);
  layout->addWidget(usernameTextField);
  layout->addWidget(passwordTextField);
}

void AccountFormViewController::addPhoneEntry(QWidget* parent, QVBoxLayout* layout) {
  phoneNumberContainer = new QWidget(parent);
  auto* pc = new QVBoxLayout(phoneNumberContainer);
  // Without margins of its own, the wrapped entry lines up with the fields added straight to the
  // column.
  pc->setContentsMargins(0, 0, 0, 0);
  phoneNumberView = new InviteByPhoneView(phoneNumberContainer);
  pc->addWidget(phoneNumberView);
  howToProvidePhoneNumber = new LinkLabel(parent);
  howToProvidePhoneNumber->setObjectName(QStringLiteral("howToProvidePhoneNumber"));
  howToProvidePhoneNumber->setWordWrap(true);
  layout->addWidget(phoneNumberContainer);
  layout->addWidget(howToProvidePhoneNumber);
}

// The row comes back without a parent layout. The caller adds it to a column, which then owns it,
// while the checkbox and label already belong to `parent`. The sentence itself is not set here.
QHBoxLayout* AccountFormViewController::makeTermsRow(QWidget* parent) {
  auto* row = new QHBoxLayout;
  tosAcceptanceCheckbox = new QCheckBox(parent);
  tosAcceptanceCheckbox->setObjectName(QStringLiteral("tosAcceptanceCheckbox"));
  termsAndConditionsLabel = new LinkLabel(parent);
  termsAndConditionsLabel->setObjectName(QStringLiteral("termsAndConditionsLabel"));
  row->addWidget(tosAcceptanceCheckbox);
  row->addWidget(termsAndConditionsLabel, 1);
  return row;
}

// Call it after the credential fields and the phone entry exist and the view is set: the pointers
// are used without a check, and the link's connection lives as long as view().
void AccountFormViewController::setupFormTexts(const char* titleKey) {
  // Also when the screen is shown before any appearance is reported.
  focusFirstFieldSoon();
  showsItsTitleInMacToolbar = true;
  setTitle(platform::strings::localized(titleKey));
  addCloseButton(true, true, true);
  usernameTextField->setPlaceholderText(authText("member_email_placeholder"));
  passwordTextField->setPlaceholderText(authText("title_password"));
  howToProvidePhoneNumber->setTextFormat(Qt::RichText);
  // The label shows rich text, so the sentence is escaped first; an ampersand in a translation
  // would otherwise be read as markup.
  howToProvidePhoneNumber->setText(authText("special_characters_in_phone_number").toHtmlEscaped() +
                                   QStringLiteral(" <a href=\"learn-more\">%1</a>").arg(authText("common_learn_more")));
  QObject::connect(howToProvidePhoneNumber, &QLabel::linkActivated, view(), [this] { didTapOnHowToEnterPhoneNumber(); });
}

void AccountFormViewController::bindValidityAndAlerts(const platform::rx::BehaviorRelay<ValidForm>& valid,
                                                      QPushButton* submit) {
  // The subscriptions hold the screen weakly. infoAlert is a member of the screen, so a strong
  // reference in its subscriber would have the screen keep itself alive.
  auto weak = weakSelf();
  auto main = platform::rx::MainScheduler::instance();
  QPointer<QPushButton> button(submit);
  valid.asObservable()
      .observeOn(main)
      .subscribe([weak, button](const ValidForm& form) {
        // Both flags are needed: a valid form with canUserEditEntity false still leaves the button
        // disabled. The relay hands its current value to a new subscriber, so the button is set
        // without waiting for the first edit.
        if (weak.lock() && button) button->setEnabled(form.isFormValid && form.canUserEditEntity);
      })
      .disposed(disposeBag);
  // A publish relay replays nothing, so an alert accepted before this subscription is not shown.
  infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::string, std::string>& alert) {
        if (auto self = weak.lock()) showAlert(*self, alert.first, alert.second);
      })
      .disposed(disposeBag);
}

void AccountFormViewController::didTapOnHowToEnterPhoneNumber() {
  infoAlert.accept({platform::strings::localized("title_how_to_provide_phone_number"),
                    platform::strings::localized("message_how_to_provide_phone_number")});
}

void AccountFormViewController::pushVerifyPhone(const VerifyPhoneFactory& factory, SignInOrUpViewModel info) {
  auto* nav = navigationController();
  // Without a factory or a navigation stack nothing happens, and `info` is dropped.
  if (!factory || !nav) return;
  auto screen = factory();
  screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  screen->workflow = ViewWorkflow::accountSetup;
  // Takes no argument, so the workflow is assigned to the screen before it. The sign-up info
  // follows, and the push comes last, when the screen is fully set up.
  screen->applyWorkflowToAdapters();
  screen->verifyPhoneAdapter->setFormSignUpInfo(std::move(info));
  nav->pushViewController(screen, true);
}

void AccountFormViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Back from a screen it opened (the terms), the control that opened it has the keyboard again.
  if (!view()->focusWidget()) focusFirstFieldSoon();
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (auto* toolbar = sceneToolbarController()) {
    // This runs on every appearance. Clearing first removes what another screen left in the
    // window's toolbar and keeps the back item from being inserted twice.
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  }
}

}  // namespace tavrine
