#pragma once
// The milestone screens: the project's milestones as cards with a create-new card
// (`ManageMilestonesViewController`), also the milestone criterion of a filter and
// the milestone picker of a key, and the create and edit form
// (`CreateMilestoneViewController`) with its naming style, release date and
// designation. The form writes nothing: the list stores what it saves or deletes,
// with the project's current and next milestone in the same batch. GUI thread.

#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/milestones/adapters/CreateMilestoneAdapter.h"
#include "Tavrine/milestones/adapters/ManageMilestonesAdapter.h"
#include "Tavrine/settings/screens/SettingsScreens.h"

namespace tavrine {

class DateSelectionViewController;
using DateSelectionVCFactory = std::function<std::shared_ptr<DateSelectionViewController>()>;

class CreateMilestoneViewController : public SettingsFormViewController {
  Q_OBJECT
 public:
  CreateMilestoneViewController(platform::rx::SchedulerPtr genericScheduler,
                                std::shared_ptr<CreateMilestoneAdapter> form, DateSelectionVCFactory dateSelectionVCFactory);
  const std::shared_ptr<CreateMilestoneAdapter> createMilestoneAdapter;
  const DateSelectionVCFactory dateSelectionVCFactory;

  // The release-date picker, on the form's current date; past days allowed.
  void presentDateSelection(const std::optional<platform::docdb::Timestamp>& date);
  std::shared_ptr<DateSelectionViewController> presentedDatePicker() const { return datePicker_.lock(); }
  void configureBindings() override;

 private:
  std::weak_ptr<DateSelectionViewController> datePicker_;
  std::shared_ptr<void> dateBridge_;
};

class ManageMilestonesViewController : public SettingsListViewController {
  Q_OBJECT
 public:
  using FormFactory = std::function<std::shared_ptr<CreateMilestoneAdapter>()>;
  ManageMilestonesViewController(platform::rx::SchedulerPtr genericScheduler,
                                 std::shared_ptr<ManageMilestonesAdapter> adapter, FormFactory makeForm,
                                 DateSelectionVCFactory dateSelectionVCFactory);
  const std::shared_ptr<ManageMilestonesAdapter> manageMilestonesAdapter;
  // Set by a picking opener: the chosen milestones and the filtering method.
  std::function<void(const EntityPayload&)> milestonesSelectionObserver;

  // The selected milestones with the filtering method, going forward.
  EntityPayload selectionPayload() const;
  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
};

}  // namespace tavrine
