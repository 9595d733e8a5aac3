#pragma once
// The invite-new-member form: a name, and an e-mail address or a phone number
// with a dialing code picked from the dialing-code picker. Inviting hands the
// described person to the observer and closes; "invite current member" puts
// the organisation's member picker in this screen's place. A thin renderer of
// InviteNewMemberAdapter. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Tavrine/modules/members/adapters/InviteNewMemberAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"
#include "Tavrine/pickers/InviteEntryViews.h"
#include "platform/rx/PublishRelay.h"

class QLabel;
class QLineEdit;

namespace tavrine {

class DialingCodeSelectionViewController;
class FloatingLabelTextField;
class OrgMembersViewController;
class SegmentedControl;
class TavrineButton;

class InviteNewMemberViewController : public BaseViewController, public InviteNewMemberProcessDelegate {
  Q_OBJECT
 public:
  using DialingCodePickerFactory = std::function<std::shared_ptr<DialingCodeSelectionViewController>()>;
  using OrgMembersFactory = std::function<std::shared_ptr<OrgMembersViewController>()>;

  InviteNewMemberViewController(platform::rx::SchedulerPtr genericScheduler,
                                std::shared_ptr<InviteNewMemberAdapter> adapter,
                                DialingCodePickerFactory countryCodeSelectionVCFactory,
                                OrgMembersFactory orgMembersVCFactory);

  QPointer<SegmentedControl> emailOrPhoneSegmentedControl;
  QPointer<QLabel> segmentedControlExplanation;
  QPointer<FloatingLabelTextField> invitedMemberName;
  QPointer<FloatingLabelTextField> invitedMemberEmail;
  QPointer<QWidget> phoneNumberContainer;
  QPointer<TavrineButton> inviteButton;
  QPointer<QLabel> inviteFromOrgFootnote;
  QPointer<QWidget> inviteFromOrgStack;
  QPointer<LinkLabel> phoneNumberInstructions;
  QPointer<TavrineButton> inviteFromOrgButton;
  QPointer<QWidget> notificationContainer;
  QPointer<QLabel> notificationLabel;
  QPointer<InviteByPhoneView> inviteByPhoneView;
  const DialingCodePickerFactory countryCodeSelectionVCFactory;
  const OrgMembersFactory orgMembersVCFactory;
  const std::shared_ptr<InviteNewMemberAdapter> inviteNewMemberAdapter;
  const platform::rx::PublishRelay<std::pair<std::string, std::string>> infoAlert;
  // Set by the presenter: receives the person to invite.
  std::function<void(const MemberSelectionViewModel&)> memberSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override { invite(); }
  // Escape and Close with something typed ask first: invite, stay, or leave it.
  void confirmLeavingWithoutSaving() override;
  void didTapCloseButton(QObject*) override { confirmLeavingWithoutSaving(); }
  bool holdsUnsavedWork() override { return hasTypedAnything(); }
  // Whether the person has been described at all: a name, an address, a number or a dialing code.
  bool hasTypedAnything() const;

  Q_INVOKABLE void didTapOnHowToEnterPhoneNumber();
  Q_INVOKABLE void didTapOnNotification();
  Q_INVOKABLE void invite();
  Q_INVOKABLE void inviteFromOrganisation();

  void didChangeEmail(const std::string& text) override;
  void didChangePhoneNumber(const std::string& text) override;
  void didRequestToSelectDialingCode() override;

 protected:
  void loadView() override;
  void configureBars() override;

 private:
  void showInvitationMethod(MemberInvitationMethod method);
  void showResult(const UserActionResult& result);
};

}  // namespace tavrine
