#pragma once
// The saved filters of a project, "projects/{p}/filters/{id}". A save
// replaces the whole stored document, so criteria removed in the editor are
// gone from the store; `update` merges and serves the soft delete.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include <exception>
#include <functional>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/filters/FilterDbModel.h"
#include "Tavrine/filters/FilterViewModel.h"

namespace tavrine {

class FilterProvider2 : public BaseProvider2<FilterDbModel, FilterViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  // The query's project id and the document id overwrite what the document holds.
  std::optional<FilterDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                       const DbQueryParams& params) const override;
  // Sorted by name, case-insensitively and stably.
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const FilterViewModel& viewModel) const override;

  // The editor's write: a deleted filter is kept, merged marked deleted, so every
  // installation's next read sees it go; any other is saved whole. `done` gets the
  // write's error, or none, on the network scheduler.
  void store(const FilterViewModel& filter, std::function<void(std::exception_ptr)> done);
};

}  // namespace tavrine
