/*
 * Shows the signed-in user's profile as tabs over one column of fields and hands each edit and
 * save to the adapter. The sign-in method decides the tabs: configure makes a first guess from the
 * user record, and the session published later by the adapter replaces it. A tab's index is also
 * its index in offered_, which showSegment uses to pick the visible widgets and to tell the
 * adapter the active segment; save reads that segment back from the adapter. Results, spinner,
 * validity and completed changes return through relays bound in configureBindings. configure has
 * to run before the view is set up, because setupViews reads the method and the names.
 */
#include "Tavrine/modules/auth/screens/UpdateUserViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/pickers/InviteEntryViews.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// Gives the string key of a tab's title; setupViews passes it through authText, so the result is
// not itself shown.
const char* segmentTitleKey(ProfileSegment s) {
  switch (s) {
    case ProfileSegment::updateUserName:
      return "member_name_placeholder";
    case ProfileSegment::updateUserPassword:
      return "title_password";
    case ProfileSegment::updateUserEmail:
      return "member_email_placeholder";
    case ProfileSegment::updatePhoneNumber:
      return "member_phone_placeholder";
    case ProfileSegment::linkEmail:
      return "title_link_email";
  }
  // The switch has no default, so a compiler can warn when a new segment gets no title. This line
  // serves a value outside the enumerators.
  return "";
}

// Doubles as the test for federated sign-in: a method without a provider name here counts as one
// whose e-mail and password can be edited on this screen. A new provider therefore has to be added
// here, or showSegment would offer its users the password fields.
const char* providerName(SignUpMethod m) {
  switch (m) {
    case SignUpMethod::google:
      return "Google";
    case SignUpMethod::apple:
      return "Apple";
    case SignUpMethod::github:
      return "Github";
    case SignUpMethod::microsoft:
      return "Microsoft";
    default:
      return "";
  }
}

// True for the four methods with a name above. For email, phone and anonymous the name is empty,
// its first character is the terminator, and the result is false.
bool isFederated(SignUpMethod m) { return *providerName(m) != '\0'; }

}  // namespace

// The order of each list is the order of the tabs, and showSegment indexes the same list by tab.
// The default covers e-mail and the federated providers alike: both get three tabs, and
// showSegment then narrows what a federated user sees on two of them.
std::vector<ProfileSegment> profileSegments(SignUpMethod method) {
  switch (method) {
    case SignUpMethod::phone:
      return {ProfileSegment::updateUserName, ProfileSegment::updatePhoneNumber};
    case SignUpMethod::anonymous:
      return {ProfileSegment::linkEmail};
    default:
      return {ProfileSegment::updateUserName, ProfileSegment::updateUserEmail, ProfileSegment::updateUserPassword};
  }
}

// The adapter parameter is moved into updateUserAdapter, so the body must read the member; the
// parameter is empty by then. The base class field receives the same object, not a second adapter.
UpdateUserViewController::UpdateUserViewController(platform::rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<ProfileAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "UpdateUserViewController"), updateUserAdapter(std::move(adapter)) {
  createEntityAdapter = updateUserAdapter;
  presentationStyle = ViewControllerPresentation::viaPageSheet;
  runningInMac = true;
}

UpdateUserViewController::~UpdateUserViewController() = default;

// Guesses the method from the record in a fixed order: a guest is anonymous whatever the address
// says, then an empty address means phone, and the rest means email. A user with an address who
// signed in through Google is thus first taken for email; the session arriving on userInfoRelay
// corrects that.
void UpdateUserViewController::configure(const UserViewModel& user) {
  userSignUpMethod = user.isAnonymous ? SignUpMethod::anonymous : user.email.empty() ? SignUpMethod::phone : SignUpMethod::email;
  // A guest's stored names are not taken over, so the name fields of the link form start empty
  // unless the names were set some other way.
  if (!user.isAnonymous) {
    userFirstName = user.firstName;
    userLastName = user.lastName;
  }
  updateUserAdapter->configure(user);
}

// Lists the fields in the order loadView creates and tags them. Before loadView the entries are
// null, which is why hasTypedAnything tests each one.
std::vector<QLineEdit*> UpdateUserViewController::fields() const {
  return {firstNameTextField, lastNameTextField, currentEmailTextField, newEmailTextField,
          currentPasswordForNewEmailTextField, currentPasswordTextField, newPasswordTextField, confirmNewPasswordTextField};
}

// Builds every widget for every sign-in method; setupViews and showSegment decide later what is
// visible. The root has no parent until setView takes it at the end.
void UpdateUserViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("profileScreen"));
  auto* outer = new QHBoxLayout(root);
  auto* col = new QVBoxLayout;
  outer->addStretch(1);
  // With stretches of 1, 3 and 1 the column gets about three fifths of the width: roughly 600 of
  // 1000 pixels.
  outer->addLayout(col, 3);
  outer->addStretch(1);
  profileSegment = new QTabBar(root);
  profileSegment->setObjectName(QStringLiteral("profileSegment"));
  profileSegment->setExpanding(false);
  col->addWidget(profileSegment, 0, Qt::AlignHCenter);
  explanation = new QLabel(root);
  explanation->setObjectName(QStringLiteral("explanation"));
  explanation->setWordWrap(true);
  col->addWidget(explanation);
  const char* names[] = {"firstNameTextField",       "lastNameTextField",
                         "currentEmailTextField",    "newEmailTextField",
                         "currentPasswordForNewEmailTextField", "currentPasswordTextField",
                         "newPasswordTextField",     "confirmNewPasswordTextField"};
  std::vector<QLineEdit*> made;
  // The position in names settles three things at once: the object name, the tag (firstName + i)
  // and whether the text is masked. Position 4 is currentPasswordForNewEmailTextField, so
  // positions 4 to 7 are the password fields. Moving an entry means changing the tags, this limit
  // and the assignments below together.
  for (int i = 0; i < 8; ++i) {
    auto* f = new QLineEdit(root);
    f->setObjectName(QString::fromLatin1(names[i]));
    f->setProperty("tag", profile_field::firstName + i);
    if (i >= 4) f->setEchoMode(QLineEdit::Password);
    col->addWidget(f);
    made.push_back(f);
  }
  firstNameTextField = made[0];
  lastNameTextField = made[1];
  currentEmailTextField = made[2];
  newEmailTextField = made[3];
  currentPasswordForNewEmailTextField = made[4];
  currentPasswordTextField = made[5];
  newPasswordTextField = made[6];
  confirmNewPasswordTextField = made[7];
  // Stays an empty box here; setupViews puts the phone view into it for phone users.
  phoneContainer = new QWidget(root);
  auto* pc = new QVBoxLayout(phoneContainer);
  pc->setContentsMargins(0, 0, 0, 0);
  col->addWidget(phoneContainer);
  saveButton = new QPushButton(root);
  saveButton->setObjectName(QStringLiteral("saveButton"));
  saveButton->setDefault(true);
  col->addWidget(saveButton);
  notificationContainer = new NoticeBox(NoticeBox::Tone::notice, root);
  notificationContainer->setObjectName(QStringLiteral("notificationContainer"));
  col->addWidget(notificationContainer);
  col->addStretch(1);
  deleteMyAccountButton = new QPushButton(root);
  deleteMyAccountButton->setObjectName(QStringLiteral("deleteMyAccountButton"));
  col->addWidget(deleteMyAccountButton);
  setView(root);
}

// Fills in texts and start states and adapts the widgets to the sign-in method known at this
// moment. The tabs are built here and not rebuilt when the session later reports another method.
void UpdateUserViewController::setupViews() {
  notificationContainer->hide();
  // Stays disabled until validFormRelay reports a valid form.
  saveButton->setEnabled(false);
  saveButton->setText(authText("common_save"));
  // The current address is for display. It stays disabled in every segment, and showSegment merely
  // shows or hides it.
  currentEmailTextField->setEnabled(false);
  firstNameTextField->setText(QString::fromStdString(userFirstName));
  lastNameTextField->setText(QString::fromStdString(userLastName));
  deleteMyAccountButton->setText(authText("delete_my_account"));
  // The tabs are added from offered_ in its own order, after the old ones are removed, so that tab
  // i and offered_[i] are the same segment.
  offered_ = profileSegments(userSignUpMethod);
  while (profileSegment->count()) profileSegment->removeTab(0);
  for (ProfileSegment s : offered_) profileSegment->addTab(authText(segmentTitleKey(s)));
  // Phone users have no e-mail or password segment, so these six fields are hidden once here. The
  // phone segment in showSegment relies on that and hides just the names.
  if (userSignUpMethod == SignUpMethod::phone) {
    for (QLineEdit* f : {currentEmailTextField.data(), newEmailTextField.data(), currentPasswordForNewEmailTextField.data(),
                         currentPasswordTextField.data(), newPasswordTextField.data(), confirmNewPasswordTextField.data()})
      f->hide();
    // Created for phone users alone, so phoneNumberView stays null for the others and the code
    // using it tests for that.
    phoneNumberView = new InviteByPhoneView(phoneContainer);
    phoneContainer->layout()->addWidget(phoneNumberView);
    phoneNumberView->setReadOnly(true);
  } else if (userSignUpMethod == SignUpMethod::anonymous) {
    // A guest has the single linkEmail segment, so there is nothing to switch between. The bar
    // still holds its one tab.
    profileSegment->hide();
  } else {
    phoneContainer->hide();
  }
  firstNameTextField->setPlaceholderText(authText("title_first_name"));
  lastNameTextField->setPlaceholderText(authText("title_family_name"));
  currentEmailTextField->setPlaceholderText(authText("current_email"));
  newEmailTextField->setPlaceholderText(authText("new_email"));
  currentPasswordForNewEmailTextField->setPlaceholderText(authText("current_password"));
  currentPasswordTextField->setPlaceholderText(authText("current_password"));
  newPasswordTextField->setPlaceholderText(authText("new_password"));
  confirmNewPasswordTextField->setPlaceholderText(authText("confirm_new_password"));
  setTitle(platform::strings::localized("my_profile"));
  addCloseButton(true, true, true);
}

// Sets the visibility of the widgets for a tab, then tells the adapter. It runs on a tab change,
// at the end of configureBindings and again whenever a session arrives, so each case has to undo
// what the other segments of the same user may have left.
void UpdateUserViewController::showSegment(int index) {
  if (offered_.empty()) return;
  // The index is forced into the range of offered_: with two segments, -1 (what a tab bar without
  // a current tab reports) becomes 0 and 5 becomes 1. A guest gets linkEmail whatever the index,
  // even if the tabs were built for another method.
  const ProfileSegment segment =
      userSignUpMethod == SignUpMethod::anonymous ? ProfileSegment::linkEmail
                                                  : offered_[std::clamp(index, 0, int(offered_.size()) - 1)];
  // Takes a mixed list and skips null widgets, while setAll below works on a whole group and
  // expects its fields to exist.
  auto show = [](std::initializer_list<QWidget*> ws, bool visible) {
    for (QWidget* w : ws)
      if (w) w->setVisible(visible);
  };
  QWidget* names[] = {firstNameTextField, lastNameTextField};
  QWidget* emails[] = {currentEmailTextField, newEmailTextField, currentPasswordForNewEmailTextField};
  QWidget* passwords[] = {currentPasswordTextField, newPasswordTextField, confirmNewPasswordTextField};
  auto setAll = [](auto& ws, bool v) {
    for (QWidget* w : ws) w->setVisible(v);
  };
  const bool federated = isFederated(userSignUpMethod);
  // Emptied first so that a segment without an explanation, such as the names, ends with no text
  // and the label is hidden at the end.
  explanation->clear();
  switch (segment) {
    case ProfileSegment::updateUserName:
      setAll(emails, false);
      setAll(passwords, false);
      setAll(names, true);
      // The phone segment hides Save and shows the phone box; coming back to the names has to
      // reverse both.
      show({saveButton}, true);
      show({phoneContainer}, false);
      firstNameTextField->setFocus();
      break;
    case ProfileSegment::updateUserPassword:
      setAll(names, false);
      setAll(emails, false);
      // The password of a federated account belongs to the provider, so the fields give way to a
      // sentence naming it, for example with "Google" filled in.
      if (federated) {
        setAll(passwords, false);
        explanation->setText(authTextFormat("cannot_change_password_when_signed_in_with_third_party_identity_provider",
                                            providerName(userSignUpMethod)));
      } else {
        explanation->setText(authText("how_to_update_password"));
        setAll(passwords, true);
        currentPasswordTextField->setFocus();
      }
      break;
    case ProfileSegment::updateUserEmail:
      setAll(names, false);
      setAll(passwords, false);
      // A federated user sees the address and nothing to edit. The whole group is hidden first and
      // the disabled current address is shown again.
      if (federated) {
        explanation->setText(authText("email_address_that_you_used_to_sign_in_with_third_party_identity_provider"));
        setAll(emails, false);
        currentEmailTextField->show();
      } else {
        explanation->setText(authText("how_to_update_email"));
        setAll(emails, true);
        newEmailTextField->setFocus();
      }
      break;
    case ProfileSegment::updatePhoneNumber:
      explanation->setText(authText("phone_number_cannot_be_chaned"));
      setAll(names, false);
      // The number is read-only, so there is nothing to save on this segment.
      show({saveButton}, false);
      show({phoneContainer}, true);
      break;
    case ProfileSegment::linkEmail:
      explanation->setText(authText("how_to_link_email_account_with_anonymous_account_instructions"));
      // A guest has no current address or password, so those fields go away, along with an old
      // result notice.
      show({phoneContainer, notificationContainer, currentEmailTextField, currentPasswordForNewEmailTextField,
            currentPasswordTextField},
           false);
      saveButton->setText(authText("title_link_email"));
      show({saveButton, newEmailTextField, newPasswordTextField, confirmNewPasswordTextField}, true);
      setAll(names, true);
      // The fields for a new address and password are reused for linking. Their placeholders lose
      // the "new" wording because the guest is choosing a first address and password.
      newEmailTextField->setPlaceholderText(authText("title_email"));
      newPasswordTextField->setPlaceholderText(authText("title_password"));
      confirmNewPasswordTextField->setPlaceholderText(authText("confirm_password"));
      break;
  }
  explanation->setVisible(!explanation->text().isEmpty());
  // save acts on the adapter's active segment, not on the tab bar, so this call keeps the button
  // and the visible fields in step. Without it a save would go to the segment shown before.
  updateUserAdapter->setActiveSegment(segment);
}

// Clears the previous notice and raises the spinner before calling the adapter, so that a result
// published during the call comes after both. The outcome is not returned here: it arrives through
// actionResultRelay and profileChangeCompletedRelay.
void UpdateUserViewController::save() {
  notificationContainer->hide();
  updateUserAdapter->tavrineSpinner.accept(LoadingMessage::loading);
  switch (updateUserAdapter->form().activeProfileSegment) {
    case ProfileSegment::updateUserName:
      updateUserAdapter->saveName();
      break;
    case ProfileSegment::updateUserPassword:
      updateUserAdapter->savePassword();
      break;
    case ProfileSegment::updateUserEmail:
      updateUserAdapter->saveEmail();
      break;
    case ProfileSegment::linkEmail:
      updateUserAdapter->saveLinkedEmail();
      break;
    case ProfileSegment::updatePhoneNumber:
      break;
  }
}

// Connects widgets to the adapter and the adapter's relays to widgets. Qt connections use the view
// as context and end with it; relay subscriptions go into disposeBag and hold the controller
// weakly, so a late value finds no object instead of a dangling one. It needs the widgets of
// loadView and the phone view made in setupViews.
void UpdateUserViewController::configureBindings() {
  auto weak = std::weak_ptr<UpdateUserViewController>(
      std::static_pointer_cast<UpdateUserViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto adapter = updateUserAdapter;
  QWidget* v = view();
  for (QLineEdit* f : fields()) {
    const int tag = f->property("tag").toInt();
    // textEdited fires for the user's typing but not for setText, so names and addresses filled in
    // by the program are not reported to the adapter as edits.
    QObject::connect(f, &QLineEdit::textEdited, v,
                     [adapter, tag](const QString& text) { adapter->didChangeText(tag, text.toStdString()); });
    // Sent on Return and when the field loses focus, so the adapter hears of the end of an edit as
    // well as of each change.
    QObject::connect(f, &QLineEdit::editingFinished, v, [adapter, tag] { adapter->textFieldDidEndEditing(tag); });
  }
  QObject::connect(deleteMyAccountButton, &QPushButton::clicked, v, [this] { confirmAccountDeletion(); });
  QObject::connect(saveButton, &QPushButton::clicked, v, [this] { save(); });
  QObject::connect(profileSegment, &QTabBar::currentChanged, v, [this](int index) { showSegment(index); });
  if (phoneNumberView)
    QObject::connect(phoneNumberView, &InviteByPhoneView::dialingCodeRequested, v,
                     [adapter] { adapter->dialingCodeRequested(); });
  // Opens the dialing-code picker when the adapter asks for it. Without a navigation controller, a
  // factory or a picker the request is dropped.
  adapter->selectCountryCodeRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](platform::rx::Unit) {
        auto self = weak.lock();
        auto* nav = self ? self->navigationController() : nullptr;
        if (!nav || !self->countryCodeSelectionVCFactory) return;
        auto picker = self->countryCodeSelectionVCFactory();
        if (!picker) return;
        // The picker holds the adapter weakly, so an open picker does not keep the form alive. The
        // chosen code goes back to the adapter and not directly into the phone view.
        std::weak_ptr<ProfileAdapter> form = self->updateUserAdapter;
        picker->countryCodeSelectionObserver = [form](const DialingCodeSelectionViewModel& row) {
          if (auto a = form.lock()) a->internationalDialingCodeSubject.onNext(row.dialingCode.string.toStdString());
        };
        picker->presentationStyle = ViewControllerPresentation::viaNavigationStack;
        nav->pushViewController(picker, true);
      })
      .disposed(disposeBag);
  adapter->userInfoRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const UserSession& session) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        // The session knows the exact method, federated providers included, so it replaces the
        // guess made in configure before anything below depends on it.
        self->userSignUpMethod = session.signUpMethod();
        const auto& user = session.signedInUser;
        if (self->userSignUpMethod != SignUpMethod::anonymous) {
          // setText also resets the field's modified flag, so names filled in here do not count as
          // typed when the screen is closed.
          self->firstNameTextField->setText(QString::fromStdString(user.firstName));
          self->lastNameTextField->setText(QString::fromStdString(user.lastName));
        }
        if (self->userSignUpMethod == SignUpMethod::phone) {
          if (self->phoneNumberView) {
            // The stored number joins dialing code and number with "|~|". For "+44|~|12345" the
            // separator is at 3, the code is the first 3 characters and the number starts at 3 + 3
            // = 6. Without a separator both parts are shown empty.
            const auto sep = user.phoneNumber.find("|~|");
            self->phoneNumberView->setDialingCode(
                sep == std::string::npos ? QString() : QString::fromStdString(user.phoneNumber.substr(0, sep)));
            self->phoneNumberView->setNumber(
                sep == std::string::npos ? QString() : QString::fromStdString(user.phoneNumber.substr(sep + 3)));
          }
        } else if (self->userSignUpMethod != SignUpMethod::anonymous) {
          self->currentEmailTextField->setText(QString::fromStdString(user.email));
        }
        // The method may have changed, for instance from email to a federated one, so the current
        // tab is laid out again.
        self->showSegment(self->profileSegment->currentIndex());
      })
      .disposed(disposeBag);
  adapter->tavrineSpinner.asObservable()
      .observeOn(main)
      .subscribe([weak](LoadingMessage message) {
        auto self = weak.lock();
        if (!self) return;
        // Hidden before each message, so a second loading message replaces the spinner instead of
        // adding one. Every message but the four hiding ones then shows it again.
        self->hideSpinner();
        if (message != LoadingMessage::hide && message != LoadingMessage::hideImmediately &&
            message != LoadingMessage::hideWithSuccess && message != LoadingMessage::hideWithFailure)
          self->showSpinner(std::nullopt, true);
      })
      .disposed(disposeBag);
  adapter->actionResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const UserActionResult& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        using K = UserActionResult::Kind;
        // A result of kind none carries nothing to show and takes the last notice away.
        if (result.kind == K::none) {
          self->notificationContainer->hide();
          return;
        }
        // Kinds other than success and error fall back to the neutral notice tone.
        const auto tone = result.kind == K::success ? NoticeBox::Tone::success
                          : result.kind == K::error ? NoticeBox::Tone::error
                                                    : NoticeBox::Tone::notice;
        self->notificationContainer->showText(QString::fromStdString(result.resultText), tone);
        // One success of any action removes the deletion button, and nothing in this class shows
        // it again.
        if (result.kind == K::success) {
          self->deleteHidden_ = true;
          self->deleteMyAccountButton->hide();
        }
      })
      .disposed(disposeBag);
  adapter->profileChangeCompletedRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](ProfileSegment segment) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        switch (segment) {
          case ProfileSegment::updateUserPassword:
            // hasTypedAnything looks at the modified flags, not at the text, so emptying the
            // fields is not enough: the flag has to be cleared too.
            for (QLineEdit* f : {self->currentPasswordTextField.data(), self->newPasswordTextField.data(),
                                 self->confirmNewPasswordTextField.data()}) {
              f->clear();
              f->setModified(false);  // saved: nothing left to ask about
            }
            break;
          case ProfileSegment::updateUserEmail:
            // Only the new address and the password confirming it are emptied; the displayed
            // current address is updated by the session instead.
            for (QLineEdit* f : {self->currentPasswordForNewEmailTextField.data(), self->newEmailTextField.data()}) {
              f->clear();
              f->setModified(false);
            }
            break;
          case ProfileSegment::linkEmail:
            // The linked account is done with this form, so all of it disappears and the result
            // notice remains. The casts give the list one element type, since the members are
            // QPointers to different classes.
            for (QWidget* w : {static_cast<QWidget*>(self->saveButton), static_cast<QWidget*>(self->deleteMyAccountButton),
                               static_cast<QWidget*>(self->explanation), static_cast<QWidget*>(self->firstNameTextField),
                               static_cast<QWidget*>(self->lastNameTextField), static_cast<QWidget*>(self->newEmailTextField),
                               static_cast<QWidget*>(self->newPasswordTextField),
                               static_cast<QWidget*>(self->confirmNewPasswordTextField)})
              w->hide();
            // The hidden fields keep their text, so every flag is reset, or closing would still
            // ask about saving.
            for (QLineEdit* f : self->fields()) f->setModified(false);
            break;
          default:
            break;
        }
      })
      .disposed(disposeBag);
  adapter->validFormRelay().asObservable()
      .observeOn(main)
      .subscribe([weak](const ValidForm& form) {
        auto self = weak.lock();
        if (self && self->saveButton) self->saveButton->setEnabled(form.isFormValid);
      })
      .disposed(disposeBag);
  // Comes after the subscriptions, so that values published while the form is bound find their
  // receivers. The first showSegment follows and reports the starting segment to the adapter.
  adapter->bindForm();
  showSegment(profileSegment->currentIndex());
}

// Tells typed text from filled-in text by Qt's modified flag. A field typed into and then restored
// by hand still counts as modified.
bool UpdateUserViewController::hasTypedAnything() const {
  // The fields the screen filled (the names, the address) are unmodified until typed in.
  for (QLineEdit* f : fields())
    if (f && f->isModified()) return true;
  return false;
}

// Closes at once when nothing was typed, otherwise asks. Before the view is loaded there are no
// fields to look at, so that case closes directly too.
void UpdateUserViewController::confirmLeavingWithoutSaving() {
  hasUnsavedChanges = isViewLoaded() && hasTypedAnything();
  if (!hasUnsavedChanges) {
    closeView(this);
    return;
  }
  // The alert's handlers may run after the screen is gone; the guard is null then and they do
  // nothing.
  QPointer<UpdateUserViewController> guard(this);
  // Stays empty unless Save is visible and enabled. With a name typed into a form the adapter
  // calls invalid, the button is disabled and no saving handler is passed on.
  AlertHandler saving;
  // Saved where it was typed: the result shows on the screen, which stays.
  if (saveButton && saveButton->isVisible() && saveButton->isEnabled())
    saving = [guard](const platform::ui::AlertAction&) {
      if (guard) guard->save();
    };
  showLeavingWithoutSavingAlert(*this, std::move(saving), [guard](const platform::ui::AlertAction&) {
    if (guard) guard->closeView(guard);
  });
}

// Deletes nothing itself: after confirmation it closes the screen and leaves the work to
// deleteUserAccountObserver.
void UpdateUserViewController::confirmAccountDeletion() {
  auto weak = std::weak_ptr<UpdateUserViewController>(
      std::static_pointer_cast<UpdateUserViewController>(weakSelf().lock()));
  showDeleteConfirmation(*this, platform::strings::localized("you_are_about_to_delete_account"),
                         [weak](const platform::ui::AlertAction&) {
                           auto self = weak.lock();
                           if (!self) return;
                           // Copied before closing, so the call below does not depend on the state
                           // of the controller once its screen is closed.
                           auto observer = self->deleteUserAccountObserver;
                           self->closeView(nullptr);
                           if (observer) observer(true);
                         });
}

// The adapter is shared and can outlive the screen, so its data sources are detached and its bag
// is replaced, which lets go of the subscriptions held in the old one.
void UpdateUserViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  updateUserAdapter->setDataSource(nullptr);
  updateUserAdapter->setTableDataSource(nullptr);
  updateUserAdapter->disposeBag = platform::rx::DisposeBag();
}

}  // namespace tavrine
