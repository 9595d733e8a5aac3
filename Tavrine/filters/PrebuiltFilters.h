#pragma once
// The ready-made filters every project offers, built in memory from the
// project and its current statuses, with fixed ids and attributed to the
// service account.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/users/UserProvider2.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

enum class PrebuiltFilter {
  keysWithBlankTranslations,
  keysWithMissingRequiredAttributes,
  keysWithNextMilestone,
  keysWithCurrentMilestone,
  keysWithoutScreenshots,
  keysWithoutDescription,
  keysWithoutTag,
  keysWithoutPlatform,
  keysWithoutMilestone,
  keysWithTranslationStatuses,
};

template <>
struct CodedEnumTable<PrebuiltFilter> {
  static constexpr unsigned traits = kAllCases | kIdentity;
  static constexpr std::array<CodedCase<PrebuiltFilter>, 10> cases{{
      {PrebuiltFilter::keysWithBlankTranslations, "keysWithBlankTranslations", "03j85xrevGCLE6m5b60W"},
      {PrebuiltFilter::keysWithMissingRequiredAttributes, "keysWithMissingRequiredAttributes", "SToc23U3biryKPMg0zw5"},
      {PrebuiltFilter::keysWithNextMilestone, "keysWithNextMilestone", "WLNudAP1BvvMbFU4M4co"},
      {PrebuiltFilter::keysWithCurrentMilestone, "keysWithCurrentMilestone", "MNJ2ii58K6sFwcxJX4U2"},
      {PrebuiltFilter::keysWithoutScreenshots, "keysWithoutScreenshots", "xGI4CKkJYWbgg1kfUylW"},
      {PrebuiltFilter::keysWithoutDescription, "keysWithoutDescription", "gnlUgK7Ixrk8Kp8I6GV1"},
      {PrebuiltFilter::keysWithoutTag, "keysWithoutTag", "jC1SYt54jSQWom6NJm3n"},
      {PrebuiltFilter::keysWithoutPlatform, "keysWithoutPlatform", "pqQWfkxKE7LRS1UttYZg"},
      {PrebuiltFilter::keysWithoutMilestone, "keysWithoutMilestone", "qmLAWTBuxHWJDTAhm6AA"},
      {PrebuiltFilter::keysWithTranslationStatuses, "keysWithTranslationStatuses", "pMqn82S80QwIhvXhehJy"},
  }};
};

// The localized title.
std::string name(PrebuiltFilter filter);

// The user that stands for the system itself. Its e-mail address is the
// deployment setting "service_account_email".
inline constexpr std::string_view serviceAccountUserId = "sz2ey2a0R6F8WfG21KTU";
UserViewModel serviceAccountUser();

class PrebuiltFilterBuilder {
 public:
  virtual ~PrebuiltFilterBuilder() = default;
  // The whole list, again for every new list of the project's statuses; a
  // blank project id never emits.
  virtual platform::rx::Observable<std::vector<FilterViewModel>> buildPrebuiltFilters(
      const ProjectViewModel& project) = 0;
};

class PrebuiltFilterBuilderImpl : public PrebuiltFilterBuilder,
                                  public std::enable_shared_from_this<PrebuiltFilterBuilderImpl> {
 public:
  using StatusSource = BaseProvider2<StatusDbModel, StatusViewModel>;

  PrebuiltFilterBuilderImpl(std::shared_ptr<StatusSource> statusProvider,
                            platform::rx::SchedulerPtr networkScheduler);

  platform::rx::Observable<std::vector<FilterViewModel>> buildPrebuiltFilters(const ProjectViewModel& project) override;
  // Blank translations, one per required attribute, next and current
  // milestone, no screenshot, description, tag, platform, milestone, then
  // one per status.
  virtual std::vector<FilterViewModel> makeFilters(const std::vector<StatusViewModel>& statuses,
                                                   const ProjectViewModel& project) const;
  // A filter with no criteria, dated now and by the service account unless given.
  virtual FilterViewModel makeFilter(std::string id, std::string projectId, std::string name,
                                     std::optional<platform::docdb::Timestamp> modifiedDate = std::nullopt,
                                     std::optional<platform::docdb::Timestamp> creationDate = std::nullopt,
                                     std::optional<std::string> createdBy = std::nullopt,
                                     std::optional<std::string> modifiedBy = std::nullopt) const;

  const std::shared_ptr<StatusSource> statusProvider;
  const platform::rx::SchedulerPtr networkScheduler;
};

}  // namespace tavrine
