#pragma once
// The record provider of a project's saved filters, with the least its record and view
// model need so far: the owning subsystem completes them.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using FilterDbModel = StoredRecord<struct FilterKind>;
using FilterViewModel = RecordViewModel<FilterDbModel>;

class FilterProvider2 : public BaseProvider2<FilterDbModel, FilterViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<FilterDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                       const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const FilterViewModel& viewModel) const override;
};

}  // namespace tavrine
