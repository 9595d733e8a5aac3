#pragma once
// The assign-users step of the task wizard: one row per target language, sorted by
// locale id, with its member or "select member". A click on a row opens the member
// picker for that language; the pick replaces the row's member. Next is enabled
// once every language has a member (and the user may edit) and reports the pairs;
// Back reports none. `AssigneePickerViewController` is the picker of project
// members this step uses: members who may not work on the row's language are
// refused with the reason. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/tasks/adapters/LangAssignmentAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "platform/rx/Observable.h"

class QListWidget;

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

class LangAssignmentCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  LangAssignmentCell();
  QPointer<TavrineLabel> languageAssignmentTitle;
  QPointer<QWidget> memberSection;
  QPointer<TavrineView> avatarViewContainer;
  QPointer<ImageView> avatarView;
  QPointer<TavrineLabel> memberName;
  QPointer<TavrineLabel> pastMemberOrYouIndicator;
  QPointer<ImageView> addButtonImage;
  QPointer<TavrineLabel> addNewLabel;
  QPointer<TavrineView> clickableArea;
  std::weak_ptr<EntityInteractionDelegate2> delegate;
  std::optional<TempLangAssignmentViewModel> viewModel;

  void configure(const TempLangAssignmentViewModel& row, std::weak_ptr<EntityInteractionDelegate2> delegate);
  void awakeFromNib() override;
  void prepareForReuse() override;
  Q_INVOKABLE void didRequestToSelectOrReplaceMember();

 private:
  void clearContent();
};

// Builds a member picker for a row; the picker calls `picked` with its choice (the
// row as requester, the member first in data) and closes after the first one.
using MemberPickerFactory = std::function<std::shared_ptr<BaseViewController>(
    const TempLangAssignmentViewModel& row, std::function<void(const EntityPayload&)> picked)>;

class LangAssignmentViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  LangAssignmentViewController(platform::rx::SchedulerPtr genericScheduler,
                               std::shared_ptr<LangAssignmentAdapter> adapter, MemberPickerFactory manageMembersVCFactory);

  const std::shared_ptr<LangAssignmentAdapter> langAssignmentsAdapter;
  const MemberPickerFactory manageMembersVCFactory;
  std::function<void(const EntityPayload&)> assignmentsSelectionObserver;

  void setAssignments(const std::vector<TempLangAssignmentViewModel>& rows);
  void showMemberPicker(const TempLangAssignmentViewModel& row, QWidget* anchor);
  std::shared_ptr<BaseViewController> presentedPicker() const { return picker_.lock(); }
  EntityPayload payload(NavigationIntent intent) const;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  void didSelectBack() override;

 private:
  std::weak_ptr<BaseViewController> picker_;
};

class AssigneePickerViewController : public BaseViewController {
  Q_OBJECT
 public:
  using Members = platform::rx::Observable<std::vector<ProjectMemberViewModel>>;
  AssigneePickerViewController(platform::rx::SchedulerPtr genericScheduler, Members members,
                               TempLangAssignmentViewModel row, std::function<void(const EntityPayload&)> picked);
  QPointer<QListWidget> memberList;
  // The members offered: accepted ones, in the order they came.
  std::vector<ProjectMemberViewModel> shownMembers;
  // Picks the member shown at that row, or says why it cannot.
  void choose(int index);

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  Members members_;
  TempLangAssignmentViewModel row_;
  std::function<void(const EntityPayload&)> picked_;
  bool chosen_ = false;  // the first choice closes the picker; a second click is late
};

}  // namespace tavrine
