#pragma once
// The member form: adds a member to the current project, shows and edits a
// member or invitee (role and languages), resends a pending invitation and
// removes a member. The person comes from the invite form or the
// organisation's member picker, presented as a sheet. Saving and removing
// leave as payloads for the opener (the members list), which writes them; on
// the desktop the form stays open, so a failed save keeps what was chosen.
// A thin renderer of CreateMemberAdapter. GUI thread only.

#include <functional>
#include <memory>

#include "Tavrine/modules/members/adapters/CreateMemberAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "Tavrine/shared/PersonName.h"

namespace tavrine {

class InviteNewMemberViewController;

class CreateMemberViewController : public GenericCreateTableVC {
  Q_OBJECT
 public:
  using InviteFormFactory = std::function<std::shared_ptr<InviteNewMemberViewController>()>;

  CreateMemberViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateMemberAdapter> adapter,
                             InviteFormFactory inviteNewMemberVCFactory);

  const std::shared_ptr<CreateMemberAdapter> createMemberAdapter;
  const InviteFormFactory inviteNewMemberVCFactory;
  // Names the member a removal asks about.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter = std::make_shared<PersonNameFormatterImpl>();
  // Set by the opener: receives the saved or removed member.
  std::function<void(const EntityPayload&)> memberCreationObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  // A role, languages or person chosen and not saved, as the form holds them.
  bool holdsUnsavedWork() override;
  void confirmLeavingWithoutSaving() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void tearDownView() override;

  void showMemberPicker();
  void updateActionButtons(bool deletable, bool mayAlter, const ValidForm& form);
  void confirmRemoval(const EntityPayload& payload);

 protected:
  void configureBars() override;

 private:
  void configureTableView();
  void tearDownForm();
};

}  // namespace tavrine
