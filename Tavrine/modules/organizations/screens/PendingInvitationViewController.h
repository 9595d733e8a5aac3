#pragma once
// The onboarding step on which an invitee answers the pending invitations:
// the header row, one row per invitation with its check mark, the help text
// and (off the desktop) a save row; the window's bottom bar saves. A thin
// renderer of PendingInvitationAdapter. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/modules/members/adapters/PendingInvitationAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QLabel;

namespace tavrine {

class ExternalLinkOpener;
class SetUpStepShell;

class PendingInviteHeaderTCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> orgHeader, projectHeader;
  void buildLayout();
};

class PendingInviteTCell : public BaseTableViewCell, public PendingInviteRowCell, public SelectableCell {
  Q_OBJECT
 public:
  QPointer<QLabel> orgName, projectName, acceptedCheckMark;
  // Under the names: who invited, and the role and languages offered.
  QPointer<QLabel> invitedBy, roleAndLanguages;
  std::weak_ptr<EntityInteractionDelegate2> delegate;
  std::optional<PendingInviteViewModel> viewModel;
  void buildLayout();
  void configure(const PendingInviteViewModel& row, bool selected,
                 std::weak_ptr<EntityInteractionDelegate2> delegate) override;
  void selectCell() override { showCheckMark(true); }
  void deselectCell() override { showCheckMark(false); }
  // A click anywhere on the row flips its answer.
  void didSelectInvite();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Space flips the answer of the row that has the focus (Tab moves between rows).
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showCheckMark(bool shown);
};

class PendingInvitationViewController : public GenericCreateTableVC {
  Q_OBJECT
 public:
  PendingInvitationViewController(std::shared_ptr<PendingInvitationAdapter> adapter,
                                  std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
                                  platform::rx::SchedulerPtr genericScheduler,
                                  std::shared_ptr<const SetUpStepShell> setUpShell);

  const std::shared_ptr<PendingInvitationAdapter> pendingInvitationAdapter;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  // Nothing sets it: the onboarding flow follows the answered memberships itself.
  std::function<void(const EntityPayload&)> pendingInvitationObserver;
  const std::shared_ptr<const SetUpStepShell> setUpShell;

  void didSelectDone() override;
  void viewWillDismiss() override;
  void didClickOnSidebarMenu(QObject* sender) override;

 protected:
  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;
  void viewDidDisappear(bool animated) override;

 private:
  void configureTableView();
  void configureTitleAndButtons();
  void handleSideMenuAction(int action);
  void tearDownAdapter();
  platform::rx::DisposeBag signOut_;
};

}  // namespace tavrine
