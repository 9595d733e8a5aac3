#pragma once
// Re-links a saved filter's criteria to the project's current records for the
// filter editor: the platforms, tags, features and milestones behind its ids,
// and the key, base-value and translation attribute groups with their
// members, statuses, languages and issues. Ids whose records are gone drop
// out silently. Results go to the observers the editor sets, on the network
// scheduler, again whenever the project, its members or its statuses change
// and whenever a watched record list changes. Create with std::make_shared.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/filters/AttributeFiltering.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class LanguageProvider;

template <class Record>
using Restoration = std::pair<FilteringMethod, std::vector<Record>>;

// Everything the editor gathers from one restoration.
struct FilterRestorationViewModel {
  Restoration<PlatformViewModel> platformRestoration;
  Restoration<TagViewModel> tagRestoration;
  Restoration<FeatureViewModel> featureRestoration;
  Restoration<MilestoneViewModel> milestoneRestoration;
  KeyAttributesFiltering keyAttributesRestoration;
  std::pair<BaseValueAttributesFiltering, TranslationAttributesFiltering> baseValueAndTranslationAttributesRestoration;
  std::vector<MilestoneViewModel> allAvailableMilestones;
};

// The record streams a restoration reads: the selected project, and per
// project its members (as filters hold them), statuses, platforms, tags,
// features and milestones.
struct FilterRestorationSources {
  template <class T>
  using Stream = platform::rx::Observable<std::vector<T>>;

  platform::rx::Observable<ProjectViewModel> selectedProject = platform::rx::Observable<ProjectViewModel>::never();
  std::function<Stream<MemberLiteViewModel>(const ProjectViewModel&)> members;
  std::function<Stream<StatusViewModel>(const std::string& projectId)> statuses;
  std::function<Stream<PlatformViewModel>(const std::string& projectId)> platforms;
  std::function<Stream<TagViewModel>(const std::string& projectId)> tags;
  std::function<Stream<FeatureViewModel>(const std::string& projectId)> features;
  std::function<Stream<MilestoneViewModel>(const std::string& projectId)> milestones;
};

class FilterRestorator {
 public:
  virtual ~FilterRestorator() = default;
  // Results arrive later, through the observers; set them first.
  virtual void restore(const FilterViewModel& filter) = 0;
};

class FilterRestoratorImpl : public FilterRestorator, public std::enable_shared_from_this<FilterRestoratorImpl> {
 public:
  FilterRestoratorImpl(FilterRestorationSources sources, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<const LanguageProvider> languageProvider);

  void restore(const FilterViewModel& filter) override;

  virtual void restorePlatforms(const FilterViewModel& filter);
  virtual void restoreTags(const FilterViewModel& filter);
  virtual void restoreFeatures(const FilterViewModel& filter);
  virtual void restoreMilestones(const FilterViewModel& filter);
  virtual void restoreKeyAttributes(const FilterViewModel& filter, const std::vector<MemberLiteViewModel>& members);
  virtual void restoreBaseValueAttributes(const FilterViewModel& filter, const std::vector<StatusViewModel>& statuses,
                                          const std::vector<MemberLiteViewModel>& members);
  virtual void restoreTranslationAttributes(const FilterViewModel& filter,
                                            const std::vector<StatusViewModel>& statuses,
                                            const std::vector<MemberLiteViewModel>& members);

  std::function<void(const Restoration<PlatformViewModel>&)> platformRestoration;
  std::function<void(const Restoration<TagViewModel>&)> tagRestoration;
  std::function<void(const Restoration<FeatureViewModel>&)> featureRestoration;
  std::function<void(const Restoration<MilestoneViewModel>&)> milestoneRestoration;
  std::function<void(const KeyAttributesFiltering&)> keyAttributesRestoration;
  std::function<void(const std::pair<BaseValueAttributesFiltering, TranslationAttributesFiltering>&)>
      baseValueAndTranslationAttributesRestoration;
  std::function<void(const std::vector<MilestoneViewModel>&)> allAvailableMilestones;

  const platform::rx::ReplaySubject<TranslationAttributesFiltering> translationAttributesRestorationComplete{1};
  const platform::rx::ReplaySubject<BaseValueAttributesFiltering> baseAttributesRestorationComplete{1};

  // The last selected project seen.
  ProjectViewModel projectSettings;

 private:
  void restoreAll(const FilterViewModel& filter, const std::vector<MemberLiteViewModel>& members,
                  const std::vector<StatusViewModel>& statuses);
  // `presence`: the criterion's "has" or "has no" without a record picked, which stands where no list does.
  template <class Record>
  void restoreIdList(const std::optional<IdBasedFilter>& criterion, const std::optional<MethodBasedFilter>& presence,
                     const std::function<FilterRestorationSources::Stream<Record>(const std::string&)>& stream,
                     const std::function<void(const Restoration<Record>&)>& observer);

  const FilterRestorationSources sources_;
  const platform::rx::SchedulerPtr networkScheduler_;
  const std::shared_ptr<const LanguageProvider> languageProvider_;
  platform::rx::DisposeBag disposeBag_;
  // The record subscriptions of the latest run; a new run ends them.
  platform::rx::DisposeBag runBag_;
};

}  // namespace tavrine
