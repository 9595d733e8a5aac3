#pragma once
// The signed-in user's profile: one segment at a time (names, password,
// e-mail, the phone number shown, an e-mail and password linked to a guest
// account), the explanation and result lines, and account deletion. Which
// segments exist depends on how the user signed in. All checks and saves are
// the adapter's; passwords stay in password fields. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/modules/auth/adapters/UpdateUserAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace tavrine {

class NoticeBox;
class InviteByPhoneView;
class DialingCodeSelectionViewController;

using ProfileAdapter = UpdateUserAdapter<UserActionResult>;

// The segments offered to a user of this sign-in method, in control order.
std::vector<ProfileSegment> profileSegments(SignUpMethod method);

class UpdateUserViewController : public BaseViewController {
  Q_OBJECT
 public:
  UpdateUserViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ProfileAdapter> adapter);
  ~UpdateUserViewController() override;

  const std::shared_ptr<ProfileAdapter> updateUserAdapter;
  SignUpMethod userSignUpMethod = SignUpMethod::email;
  std::string userFirstName, userLastName;
  // Told true once the user confirmed the deletion and the screen closed.
  std::function<void(bool)> deleteUserAccountObserver;

  QPointer<QTabBar> profileSegment;
  QPointer<QLabel> explanation;
  QPointer<QWidget> phoneContainer;
  QPointer<InviteByPhoneView> phoneNumberView;
  // Makes the dialing-code picker the phone entry opens; set by the factory.
  std::function<std::shared_ptr<DialingCodeSelectionViewController>()> countryCodeSelectionVCFactory;
  QPointer<NoticeBox> notificationContainer;
  QPointer<QPushButton> saveButton, deleteMyAccountButton;
  QPointer<QLineEdit> firstNameTextField, lastNameTextField, currentEmailTextField, newEmailTextField,
      currentPasswordForNewEmailTextField, currentPasswordTextField, newPasswordTextField, confirmNewPasswordTextField;

  void configure(const UserViewModel& user);
  // With something typed and not saved (a name, an address, a password) Escape and the window's
  // close ask first: Save where the form can be saved, Do not save, Cancel.
  void confirmLeavingWithoutSaving() override;
  bool holdsUnsavedWork() override { return isViewLoaded() && hasTypedAnything(); }
  // Asks, then closes the screen and reports the deletion.
  void confirmAccountDeletion();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;

 private:
  void showSegment(int index);
  void save();
  std::vector<QLineEdit*> fields() const;
  bool hasTypedAnything() const;
  std::vector<ProfileSegment> offered_;
  bool deleteHidden_ = false;
};

}  // namespace tavrine
