#pragma once
// The project members list: the organisation's owners and the project's
// members as cards with their role and languages, the create-new card for
// those who may add members; a card opens the member form beside the list (or
// pushed), which is reused for the next member. Under viewEntity everybody of
// the organisation is listed once and members are added from a project. The
// list base writes what the form saves or removes; a refused write comes back
// as an error and the live list shows the stored state again.
// A thin renderer of ManageMembersAdapter. GUI thread only.

#include <functional>
#include <memory>

#include "Tavrine/modules/members/adapters/ManageMembersAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/ManageListScreen.h"
#include "platform/rx/PublishSubject.h"

namespace tavrine {

class CreateMemberViewController;

class ManageMembersViewController : public ManageListScreen {
  Q_OBJECT
 public:
  using MemberFormFactory = std::function<std::shared_ptr<CreateMemberViewController>()>;

  ManageMembersViewController(platform::rx::SchedulerPtr genericScheduler,
                              std::shared_ptr<ManageMembersAdapter> adapter, MemberFormFactory createMemberVCFactory);

  const std::shared_ptr<ManageMembersAdapter> manageMembersAdapter;
  const MemberFormFactory createMemberVCFactory;
  const platform::rx::PublishSubject<bool> autoDismiss;
  std::weak_ptr<CreateMemberViewController> inspectorVC;
  bool firstSelectionDismissesView = false;
  std::function<void(const EntityPayload&)> memberSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didSelectDone() override;
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;

  // The member in the form (a new one for none); a choice not saved in the form shown asks first.
  void showMemberForm(const std::optional<ProjectMemberViewModel>& member);
  // A member just made from the form: shown in it while it still shows that person.
  void showSavedMember(const ProjectMemberViewModel& member);
  void finishSelection();
  void confirmRemoval(const ProjectMemberViewModel& member);
  void updateAddNewState(const PermissionAwareEntity& permissions);

 protected:
  void configureBars() override;

 private:
  void configureCollectionView();
  void configureNavigationBar();
  void loadIntoOpenForm(CreateMemberViewController& form, const std::optional<ProjectMemberViewModel>& member);
  bool mayAddMembers_ = false;
};

}  // namespace tavrine
