/*
 * Fits features into the generic record provider. A query selects a project's documents, dbModel()
 * turns a snapshot into a record, and convert() turns a batch of records into view models sorted
 * by name. Saving finds its collection through the view model's own projectId.
 */
#include "Tavrine/projects/FeatureProvider2.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

template class BaseProvider2<FeatureDbModel, FeatureViewModel>;

FeatureProvider2::FeatureProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                   std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                   std::shared_ptr<const TavrineDataReference> reference,
                                   std::shared_ptr<RemoteSync> remoteSync,
                                   std::shared_ptr<const LegacyCountryProvider> countryProvider)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      countryProvider(std::move(countryProvider)) {}

DataEntityType FeatureProvider2::dataEntityType() const { return DataEntityType::feature; }

// The bound is strict: a record modified exactly at the given time is left out.
auto FeatureProvider2::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::features, projectId), modifiedAfter);
}

auto FeatureProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // The project id comes from the query and wins over one stored in the document: a document under
  // P1 that says P2 reads as P1.
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  if (!data) return std::nullopt;
  return FeatureDbModel::initFromDictionary(*data);
}

auto FeatureProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  // The stream holds the provider weakly, so an unused stream does not keep it alive. The lock is
  // taken on subscription; if the provider is gone by then, nothing is emitted.
  std::weak_ptr<const BaseProvider2<FeatureDbModel, FeatureViewModel>> weak = this->weak_from_this();
  return platform::rx::Observable<ViewModels>::create([weak, dbModels](platform::rx::AnyObserver<ViewModels> observer) {
    auto base = weak.lock();
    if (!base) return platform::rx::Disposable();
    // The cast holds because the weak pointer was taken from this very object.
    const auto& self = static_cast<const FeatureProvider2&>(*base);
    ViewModels features;
    features.reserve(dbModels.size());
    for (const auto& record : dbModels) features.push_back(record.toViewModel(*self.countryProvider));
    // Features whose names differ only in case compare equal and keep the order of their records.
    std::stable_sort(features.begin(), features.end(), [](const FeatureViewModel& a, const FeatureViewModel& b) {
      return compareCaseInsensitive(a.name, b.name) < 0;
    });
    observer.onNext(features);
    return platform::rx::Disposable();
  });
}

platform::docdb::CollectionReference FeatureProvider2::collectionReference(const FeatureViewModel& viewModel) const {
  // A feature from makeEmpty() has no projectId, so it must be set before this is called.
  return reference->subCollection(ProjectSubCollection::features, viewModel.projectId);
}

}  // namespace tavrine
