/*
 * Turns each list of a project's statuses into a complete list of filters. buildPrebuiltFilters
 * takes the statuses from the provider, moves to the network scheduler and passes them to
 * makeFilters, which walks the enum's cases and adds filters per case, required attribute or
 * status. Each one starts as a bare filter from makeFilter and then gets its one criterion.
 * Nothing is kept between emissions, so every new list carries fresh dates.
 */
#include "Tavrine/filters/PrebuiltFilters.h"

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/BuildSettings.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

using FM = FilteringMethod;

std::string_view titleKey(PrebuiltFilter filter) {
  // There is no default label, so compilers that warn about unhandled enumerators point here when
  // a case is added. The empty key after the switch is for values outside the enum.
  switch (filter) {
    case PrebuiltFilter::keysWithBlankTranslations: return "keys_with_blank_translations";
    // This text takes the attribute as an argument, so makeFilters formats it itself instead of
    // calling name.
    case PrebuiltFilter::keysWithMissingRequiredAttributes: return "keys_with_missing_required_attribute";
    case PrebuiltFilter::keysWithNextMilestone: return "keys_in_next_milestone";
    case PrebuiltFilter::keysWithCurrentMilestone: return "keys_in_current_milestone";
    case PrebuiltFilter::keysWithoutScreenshots: return "keys_without_screenshot";
    case PrebuiltFilter::keysWithoutDescription: return "keys_without_description";
    case PrebuiltFilter::keysWithoutTag: return "keys_without_tag";
    case PrebuiltFilter::keysWithoutPlatform: return "keys_without_platform";
    case PrebuiltFilter::keysWithoutMilestone: return "keys_without_milestone";
    case PrebuiltFilter::keysWithTranslationStatuses: return "keys_with_status";
  }
  return {};
}

}  // namespace

std::string name(PrebuiltFilter filter) {
  return platform::strings::localized(titleKey(filter));
}

UserViewModel serviceAccountUser() {
  UserViewModel user;
  user.id = std::string(serviceAccountUserId);
  // A fixed date, unlike the current time makeFilter uses, keeps the user the same from call to
  // call.
  const platform::docdb::Timestamp firstOf2020(1'577'836'800, 0);  // 2020-01-01 00:00 UTC
  user.creationDate = firstOf2020;
  user.modifiedDate = firstOf2020;
  // The account is its own creator and modifier, so following these ids leads to no further user.
  user.createdBy = user.id;
  user.modifiedBy = user.id;
  user.firstName = "tavrine";
  user.lastName = "service account";
  user.email = BuildSettings::value("service_account_email", "");
  user.firebaseUserId = "service_account";
  return user;
}

PrebuiltFilterBuilderImpl::PrebuiltFilterBuilderImpl(std::shared_ptr<StatusSource> statusProvider,
                                                     platform::rx::SchedulerPtr networkScheduler)
    : statusProvider(std::move(statusProvider)), networkScheduler(std::move(networkScheduler)) {}

platform::rx::Observable<std::vector<FilterViewModel>> PrebuiltFilterBuilderImpl::buildPrebuiltFilters(
    const ProjectViewModel& project) {
  using Filters = std::vector<FilterViewModel>;
  // A stream that neither emits nor completes keeps subscribers waiting, where an empty list would
  // look like an answer.
  if (isBlank(project.id)) return platform::rx::Observable<Filters>::never();
  DbQueryParams params;
  params.projectId = project.id;
  // The stream may outlive the builder, so it holds the builder weakly and the project by value.
  // This needs a builder owned by a shared_ptr: otherwise the weak pointer is empty from the start
  // and no filters are ever emitted.
  std::weak_ptr<PrebuiltFilterBuilderImpl> weak = weak_from_this();
  return statusProvider->fetchEntities(params, false)
      .observeOn(networkScheduler)
      .flatMapLatest([weak, project](const std::vector<StatusViewModel>& statuses) {
        // The lock keeps the builder alive while makeFilters runs. Once the builder is gone, later
        // status lists produce nothing, but the stream does not end with an error.
        auto self = weak.lock();
        if (!self) return platform::rx::Observable<Filters>::never();
        return platform::rx::Observable<Filters>::just(self->makeFilters(statuses, project));
      });
}

std::vector<FilterViewModel> PrebuiltFilterBuilderImpl::makeFilters(const std::vector<StatusViewModel>& statuses,
                                                                    const ProjectViewModel& project) const {
  std::vector<FilterViewModel> out;
  auto make = [&](PrebuiltFilter kind) { return makeFilter(std::string(identity(kind)), project.id, name(kind)); };
  // `field` is a pointer to member, so one lambda can set whichever operator-only criterion a case
  // needs.
  auto flag = [&](PrebuiltFilter kind, std::optional<MethodBasedFilter> FilterViewModel::*field, FM method) {
    FilterViewModel f = make(kind);
    f.*field = MethodBasedFilter{method};
    out.push_back(std::move(f));
  };
  // The result follows the order in which allCases gives the kinds, so reordering the enum's table
  // reorders the filters.
  for (PrebuiltFilter kind : allCases<PrebuiltFilter>()) {
    switch (kind) {
      case PrebuiltFilter::keysWithBlankTranslations:
        flag(kind, &FilterViewModel::isBlank, FM::is);
        break;
      case PrebuiltFilter::keysWithMissingRequiredAttributes: {
        int counter = 0;
        for (const auto& attribute : project.requiredAttributes) {
          // The kind's id alone would repeat, so a position is appended: two required attributes
          // give ids ending in "-0" and "-1". Removing the first attribute therefore moves the
          // second one's filter to "-0". Without required attributes the kind adds no filter.
          FilterViewModel f = makeFilter(std::string(identity(kind)) + "-" + std::to_string(counter++), project.id,
                                         platform::strings::localizedFormat(titleKey(kind), {attribute}));
          // The operator is negative because the filter looks for keys that lack the attribute.
          f.customAttributes = QueryBasedFilter{FM::doesNotContain, attribute};
          out.push_back(std::move(f));
        }
        break;
      }
      case PrebuiltFilter::keysWithNextMilestone:
        // Next and current milestone share this field and differ only in the operator, so one
        // filter cannot hold both.
        flag(kind, &FilterViewModel::milestoneDesignation, FM::nextMilestone);
        break;
      case PrebuiltFilter::keysWithCurrentMilestone:
        flag(kind, &FilterViewModel::milestoneDesignation, FM::currentMilestone);
        break;
      case PrebuiltFilter::keysWithoutScreenshots:
        flag(kind, &FilterViewModel::hasScreenshot, FM::doesNotHave);
        break;
      case PrebuiltFilter::keysWithoutDescription:
        flag(kind, &FilterViewModel::hasDescription, FM::doesNotHave);
        break;
      case PrebuiltFilter::keysWithoutTag:
        flag(kind, &FilterViewModel::hasTag, FM::doesNotHave);
        break;
      case PrebuiltFilter::keysWithoutPlatform:
        flag(kind, &FilterViewModel::hasPlatform, FM::doesNotHave);
        break;
      case PrebuiltFilter::keysWithoutMilestone:
        flag(kind, &FilterViewModel::hasMilestone, FM::doesNotHave);
        break;
      case PrebuiltFilter::keysWithTranslationStatuses:
        // One filter per status, so an empty status list adds none. The status name goes into the
        // title to tell them apart.
        for (const auto& status : statuses) {
          // Every status filter shares the one id.
          FilterViewModel f = makeFilter(std::string(identity(kind)), project.id, name(kind) + " = " + status.name);
          // fromItems collects ids from a list, so the single status is wrapped in one.
          f.translationStatus = IdBasedFilter::fromItems(FM::equals, std::vector<StatusViewModel>{status});
          out.push_back(std::move(f));
        }
        break;
    }
  }
  return out;
}

FilterViewModel PrebuiltFilterBuilderImpl::makeFilter(std::string id, std::string projectId, std::string name,
                                                      std::optional<platform::docdb::Timestamp> modifiedDate,
                                                      std::optional<platform::docdb::Timestamp> creationDate,
                                                      std::optional<std::string> createdBy,
                                                      std::optional<std::string> modifiedBy) const {
  // Read once, so that a filter given neither date has exactly equal creation and modification
  // dates.
  const auto now = platform::docdb::Timestamp::now();
  FilterViewModel f;
  f.id = std::move(id);
  f.projectId = std::move(projectId);
  f.name = std::move(name);
  f.technique = FilterTechnique::matchAll;
  f.restorationMethod = FilterRestorationMethod::fromDatabase;
  f.modifiedDate = modifiedDate.value_or(now);
  f.creationDate = creationDate.value_or(now);
  f.createdBy = createdBy.value_or(std::string(serviceAccountUserId));
  f.modifiedBy = modifiedBy.value_or(std::string(serviceAccountUserId));
  f.isDeleted = false;
  return f;
}

}  // namespace tavrine
