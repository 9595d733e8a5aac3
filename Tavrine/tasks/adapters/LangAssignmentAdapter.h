#pragma once
// The assign-users step of the task wizard: one row per target language of the
// task, sorted by locale id, each with its member or none. A row's click asks the
// screen to open the member picker for it (langAssignmentRelay); the picker's
// choice replaces the row's member (never removes it). The form is valid when
// every row has a member. It builds no record: the screen reports the pairs.
// Threads: picker choices and snapshots on the generic scheduler, the rows' clicks
// and the screen's reads on the main thread: the table sits behind a lock.
// Create with std::make_shared.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/tasks/LangAssignment.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/ui/SectionLayout.h"
#include "platform/sync/Mutex.h"
#include "Tavrine/shared/PersonName.h"

namespace tavrine {


// Full-width rows of 104 points, 15 between them (tablet sizes x 0.77).
platform::ui::SectionLayout rowLayout(LangAssignmentSection section);

class LangAssignmentAdapter : public BaseCreateEntityAdapter<DummyViewModel, LangAssignmentSection>,
                              public EntityInteractionDelegate2 {
 public:
  using Base = BaseCreateEntityAdapter<DummyViewModel, LangAssignmentSection>;
  LangAssignmentAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                        std::shared_ptr<PermissionResolver> permissionResolver,
                        std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                        std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~LangAssignmentAdapter() override;

  // Held for the assignment rows.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter = std::make_shared<PersonNameFormatterImpl>();

  // A row whose member is to be picked, with the view to anchor the picker at.
  const platform::rx::PublishRelay<std::pair<TempLangAssignmentViewModel, QWidget*>> langAssignmentRelay;
  // The member picker's choices: the row as requester, the member first in data.
  const platform::rx::PublishSubject<EntityPayload> entitySelectionSubject;

  // Adds or replaces each row under its language's locale id; rows not given stay.
  void setAssignments(const std::vector<TempLangAssignmentViewModel>& rows);
  std::vector<TempLangAssignmentViewModel> rows() const;
  // The rows that have a member, as the task stores them.
  std::vector<LangAssignmentViewModel> assignments() const;
  // One picker choice: ignored unless it names a row the table has and a member.
  // Answers whether it changed the table.
  bool applySelection(const EntityPayload& payload);

  EntityType entityType() const override { return EntityType::task; }
  void bindForm() override;
  std::vector<AnyHashable> items(LangAssignmentSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void didRequestActionsOnEntity(const AnyHashable& entity, EntityType type, QWidget* view) override;

 private:
  mutable platform::Mutex tableMutex_;
  std::map<std::string, TempLangAssignmentViewModel> availableAssignments_ GUARDED_BY(tableMutex_);
};

}  // namespace tavrine
