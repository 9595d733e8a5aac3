/*
 * Turns a saved filter's ids back into current records and reports them to the observers. The
 * selected project leads to its members and statuses, and each new pair of these starts a full run
 * over the filter. A run subscribes to the record lists it needs and computes the attribute groups
 * directly from the pair. The base-value and translation groups pass through two replay subjects,
 * which join them into one result.
 */
#include "Tavrine/filters/FilterRestorator.h"

#include <algorithm>
#include <tuple>

#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {
namespace {

using FM = FilteringMethod;

}  // namespace

// Only stores its arguments. Subscribing has to wait for restore, because weak_from_this yields
// nothing until a shared_ptr owns the object.
FilterRestoratorImpl::FilterRestoratorImpl(FilterRestorationSources sources, platform::rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<const LanguageProvider> languageProvider)
    : sources_(std::move(sources)),
      networkScheduler_(std::move(networkScheduler)),
      languageProvider_(std::move(languageProvider)) {}

void FilterRestoratorImpl::restore(const FilterViewModel& filter) {
  using Members = std::vector<MemberLiteViewModel>;
  using Statuses = std::vector<StatusViewModel>;
  using Pair = std::tuple<Members, Statuses>;
  // The callbacks are held by this object's own bags, so they refer to it weakly; a strong pointer
  // would form a cycle and keep it alive.
  std::weak_ptr<FilterRestoratorImpl> weak = weak_from_this();
  auto scheduler = networkScheduler_;
  disposeBag_.insert(
      sources_.selectedProject.observeOn(scheduler)
          // A project without an id is the empty selection: nothing to restore against.
          .filter([](const ProjectViewModel& project) { return !isBlank(project.id); })
          .flatMapLatest([weak, scheduler](const ProjectViewModel& project) {
            auto self = weak.lock();
            if (!self) return platform::rx::Observable<Pair>::empty();
            // Has to be set before any run starts, since the platform, tag, feature and milestone
            // streams are opened with this project's id.
            self->projectSettings = project;
            // Nothing is emitted until both members and statuses have arrived; after that a change
            // in either emits again. Selecting another project drops this pair of streams.
            return platform::rx::combineLatest(self->sources_.members(project), self->sources_.statuses(project.id))
                .observeOn(scheduler);
          })
          .subscribe([weak, filter](const Pair& pair) {
            if (auto self = weak.lock()) self->restoreAll(filter, std::get<0>(pair), std::get<1>(pair));
          }));
  // This observer is copied now, so setting it after restore has no effect on this subscription;
  // the others are looked up when a result arrives.
  if (auto forward = baseValueAndTranslationAttributesRestoration) {
    // The first result needs both groups. In later runs each subject triggers the observer in
    // turn, and the last call carries both new groups.
    disposeBag_.insert(platform::rx::combineLatest(baseAttributesRestorationComplete.asObservable(),
                                                   translationAttributesRestorationComplete.asObservable())
                           .observeOn(scheduler)
                           .subscribe([forward](const std::tuple<BaseValueAttributesFiltering,
                                                                 TranslationAttributesFiltering>& groups) {
                             forward({std::get<0>(groups), std::get<1>(groups)});
                           }));
  }
}

void FilterRestoratorImpl::restoreAll(const FilterViewModel& filter, const std::vector<MemberLiteViewModel>& members,
                                      const std::vector<StatusViewModel>& statuses) {
  // Must come first: it ends the previous run's record subscriptions, which would otherwise go on
  // reporting alongside the new ones after every change of members or statuses.
  runBag_ = platform::rx::DisposeBag();
  restorePlatforms(filter);
  restoreTags(filter);
  restoreFeatures(filter);
  restoreMilestones(filter);
  restoreKeyAttributes(filter, members);
  restoreTranslationAttributes(filter, statuses, members);
  restoreBaseValueAttributes(filter, statuses, members);
}

// An id criterion takes precedence over `presence`. Without one the observer is called at once,
// with the presence method or none and no records. With one, each list from the stream is matched
// again: for doesHave with ids t1 and t2, a list holding only t1 gives doesHave with that one
// record.
template <class Record>
void FilterRestoratorImpl::restoreIdList(
    const std::optional<IdBasedFilter>& criterion, const std::optional<MethodBasedFilter>& presence,
    const std::function<FilterRestorationSources::Stream<Record>(const std::string&)>& stream,
    const std::function<void(const Restoration<Record>&)>& observer) {
  if (!criterion) {
    if (observer) observer({presence ? presence->method : FM::none, {}});
    return;
  }
  IdBasedFilter wanted = *criterion;
  std::weak_ptr<FilterRestoratorImpl> weak = weak_from_this();
  // Points to the observer member itself, so one replaced later is still honoured. Callers must
  // therefore pass a member of this object, never a temporary, and the pointer may be used only
  // after the lock below succeeds.
  auto pointer = &observer;
  runBag_.insert(stream(projectSettings.id)
                     .observeOn(networkScheduler_)
                     .subscribe([weak, wanted, pointer](const std::vector<Record>& records) {
                       auto self = weak.lock();
                       if (self && *pointer) (*pointer)({wanted.method, wanted.pick(records)});
                     }));
}

void FilterRestoratorImpl::restorePlatforms(const FilterViewModel& filter) {
  restoreIdList(filter.platform, filter.hasPlatform, sources_.platforms, platformRestoration);
}

void FilterRestoratorImpl::restoreTags(const FilterViewModel& filter) {
  restoreIdList(filter.tag, filter.hasTag, sources_.tags, tagRestoration);
}

void FilterRestoratorImpl::restoreFeatures(const FilterViewModel& filter) {
  // No presence criterion is passed for features, so without an id list the result is none with no
  // records.
  restoreIdList(filter.feature, std::nullopt, sources_.features, featureRestoration);
}

// Subscribes even when the filter has no milestone criterion, because the full list is reported as
// well. One criterion is used, in this order: picked ids, designation, anchor, presence.
void FilterRestoratorImpl::restoreMilestones(const FilterViewModel& filter) {
  std::weak_ptr<FilterRestoratorImpl> weak = weak_from_this();
  runBag_.insert(sources_.milestones(projectSettings.id)
                     .observeOn(networkScheduler_)
                     .subscribe([weak, filter](const std::vector<MilestoneViewModel>& milestones) {
                       auto self = weak.lock();
                       if (!self) return;
                       if (self->allAvailableMilestones) self->allAvailableMilestones(milestones);
                       Restoration<MilestoneViewModel> pair{FM::none, {}};
                       if (filter.milestone) {
                         // The method is kept even if no picked milestone exists any more; the
                         // list is then empty.
                         pair = {filter.milestone->method, filter.milestone->pick(milestones)};
                       } else if (filter.milestoneDesignation) {
                         pair = {filter.milestoneDesignation->method, {}};
                       } else if (filter.milestoneAnchor && !filter.milestoneAnchor->ids.empty()) {
                         // Only the first id serves as the anchor; the check for an empty set
                         // above makes this dereference valid.
                         const std::string& anchorId = *filter.milestoneAnchor->ids.begin();
                         auto anchor = std::find_if(milestones.begin(), milestones.end(),
                                                    [&](const MilestoneViewModel& m) { return m.id == anchorId; });
                         // If the anchor's milestone is gone, the result stays none with no
                         // records; the presence criterion is not consulted, as this branch has
                         // been taken.
                         if (anchor != milestones.end()) pair = {filter.milestoneAnchor->method, {*anchor}};
                       } else if (filter.hasMilestone) {
                         pair = {filter.hasMilestone->method, {}};
                       }
                       if (self->milestoneRestoration) self->milestoneRestoration(pair);
                     }));
}

void FilterRestoratorImpl::restoreKeyAttributes(const FilterViewModel& filter,
                                                const std::vector<MemberLiteViewModel>& members) {
  auto group = KeyAttributesFiltering::restored(filter, members);
  if (keyAttributesRestoration) keyAttributesRestoration(group);
}

void FilterRestoratorImpl::restoreBaseValueAttributes(const FilterViewModel& filter,
                                                      const std::vector<StatusViewModel>& statuses,
                                                      const std::vector<MemberLiteViewModel>& members) {
  // Goes to the subject whether or not an observer is set; the subject keeps the latest group for
  // whoever subscribes later.
  baseAttributesRestorationComplete.onNext(BaseValueAttributesFiltering::restored(filter, statuses, members));
}

void FilterRestoratorImpl::restoreTranslationAttributes(const FilterViewModel& filter,
                                                        const std::vector<StatusViewModel>& statuses,
                                                        const std::vector<MemberLiteViewModel>& members) {
  // Needs the language provider given to the constructor to be non-null. In the first run this
  // group waits in its subject until the base-value group, restored right after it, completes the
  // pair.
  translationAttributesRestorationComplete.onNext(
      TranslationAttributesFiltering::restored(filter, statuses, members, *languageProvider_));
}

}  // namespace tavrine
