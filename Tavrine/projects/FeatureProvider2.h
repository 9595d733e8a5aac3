#pragma once
// The record provider of a project's features: the generic provider with the
// features collection, the query by project and modification date, and the
// conversion with countries resolved from the country table, sorted by name.
// Threads as BaseProvider2 (its streams run on networkScheduler); what it adds is
// fixed at construction.

#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/projects/Feature.h"

namespace tavrine {

class FeatureProvider2 : public BaseProvider2<FeatureDbModel, FeatureViewModel> {
 public:
  FeatureProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                   std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                   std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                   std::shared_ptr<const LegacyCountryProvider> countryProvider);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<FeatureDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                        const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const FeatureViewModel& viewModel) const override;

  const std::shared_ptr<const LegacyCountryProvider> countryProvider;
};

}  // namespace tavrine
