#pragma once
// The logic of the milestone create and edit form: the name (free text or a
// major/minor/patch version), the estimated release date and the designation
// as the project's current or next milestone. The form stores nothing: it
// builds the milestone and hands it to its opener on the framework's relays,
// and the opener writes it and mirrors the designation into the project.
//
// Threads: the row callbacks come on the main thread, the rows are built on
// the generic scheduler; the form's own fields sit behind one lock. Create
// with std::make_shared: closures hold the form weakly.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/PublishRelay.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

// What the release-date picker reports; an absent date is a dismissal without a
// choice. The picker's own delegate (Tavrine/pickers) takes plain dates; the form
// screen bridges the two.
class MilestoneDateSelectionDelegate {
 public:
  virtual ~MilestoneDateSelectionDelegate() = default;
  virtual void didSelectDate(const std::optional<platform::docdb::Timestamp>& date) = 0;
};

// The values being edited. The version parts are kept as typed; the fields of
// the style not in force stay, so that switching back shows them again.
struct MilestoneFormFields {
  std::string plainName;
  std::string majorVersion;
  std::string minorVersion;
  std::string patchVersion;
  std::optional<platform::docdb::Timestamp> releaseDate;
  MilestoneNamingStyle namingStyle = MilestoneNamingStyle::freeFormText;
  MilestoneDesignation designation = MilestoneDesignation::none;
  friend bool operator==(const MilestoneFormFields&, const MilestoneFormFields&) = default;
};

class CreateMilestoneAdapter : public BaseCreateEntityAdapter<MilestoneViewModel, CreateMilestoneSection>,
                               public MultiChoiceDelegate,
                               public DropdownMenuDelegate,
                               public MilestoneDateSelectionDelegate,
                               public EntityNameDelegate,
                               public SemanticNameDelegate {
 public:
  using Base = BaseCreateEntityAdapter<MilestoneViewModel, CreateMilestoneSection>;
  CreateMilestoneAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         std::shared_ptr<PermissionResolver> permissionResolver,
                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                         std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~CreateMilestoneAdapter() override;

  // Identifiers of the two segmented choices' segments.
  static constexpr int freeFormChoiceId = 100, semanticChoiceId = 101;
  static constexpr int noDesignationChoiceId = 200, currentChoiceId = 201, nextChoiceId = 202;

  // Asks the screen to open the date picker on the current release date.
  const platform::rx::PublishRelay<std::optional<platform::docdb::Timestamp>> didIndicateToSelectDate;

  MilestoneFormFields fields() const;

  // Called by the opener before the screen shows, and again to switch a live
  // form to another milestone or to a new one (none given).
  void configureWithMilestone(const std::optional<MilestoneViewModel>& milestone, bool reload);

  EntityType entityType() const override { return EntityType::milestone; }
  std::optional<IndexPath> saveRowIndexPath() const override;
  std::vector<AnyHashable> items(CreateMilestoneSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void bindForm() override;
  void validateForm() override;
  void setDefaultValues() override;
  MilestoneViewModel buildEntity(bool markedDeleted) override;
  void saveEntity() override;
  void deleteEntity() override;

  void didSelectChoice(int index, const AnyHashable& identifier) override;
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didProvideVersion(const std::string& major, const std::string& minor, const std::string& patch) override;
  void didTapOnDropdown(DropdownIntent intent) override;
  void didClearDropdown() override;
  void didSelectDate(const std::optional<platform::docdb::Timestamp>& date) override;

 private:
  template <typename F>
  auto withFields(F f) const {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  template <typename F>
  auto withFields(F f) {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  void switchNamingStyle(int index);
  void chooseDesignation(int index);

  mutable platform::Mutex fieldsMutex_;
  MilestoneFormFields fields_ GUARDED_BY(fieldsMutex_);
};

}  // namespace tavrine
