#pragma once
// The organisation members picker: the people of other projects (a click
// picks one) and those already in the current project (shown, not
// selectable), with a search field; "invite new member" puts the invite form
// in this screen's place. The picked person goes to the observer and the
// screen closes. A thin renderer of OrgMembersAdapter. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Tavrine/modules/members/adapters/OrgMembersAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "platform/rx/PublishRelay.h"

class QLabel;

namespace platform::ui {
class SearchBar;
}

namespace tavrine {

class InviteNewMemberViewController;
class TavrineButton;
class TavrineLabel;

class OrgMembersViewController : public BaseViewController {
  Q_OBJECT
 public:
  using InviteFormFactory = std::function<std::shared_ptr<InviteNewMemberViewController>()>;

  OrgMembersViewController(std::shared_ptr<OrgMembersAdapter> adapter, platform::rx::SchedulerPtr genericScheduler,
                           InviteFormFactory makeInviteNewMemberViewController);

  QPointer<platform::ui::SearchBar> searchBar;
  QPointer<TavrineLabel> inviteNewMemberFootnote;
  QPointer<TavrineButton> inviteNewMemberButton;
  QPointer<QWidget> inviteNewMemberStack;
  const std::shared_ptr<OrgMembersAdapter> memberSelectionAdapter;
  const InviteFormFactory makeInviteNewMemberViewController;
  const platform::rx::PublishRelay<std::pair<std::string, std::string>> infoAlert;
  // Set by the opener: receives the picked person.
  std::function<void(const MemberSelectionViewModel&)> memberSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void showInviteForm();

 protected:
  void loadView() override;
  void configureBars() override;

 private:
  void configureTableView();
  void configureNavigationBar();
  void configureInviteControls();
};

}  // namespace tavrine
