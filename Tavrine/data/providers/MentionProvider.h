#pragma once
// The record provider of a project's mentions, with the least its record and view
// model need so far: the owning subsystem completes them.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using MentionDbModel = StoredRecord<struct MentionKind>;
using MentionViewModel = RecordViewModel<MentionDbModel>;

class MentionProvider : public BaseProvider2<MentionDbModel, MentionViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<MentionDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                        const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const MentionViewModel& viewModel) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<MentionDbModel, MentionViewModel>;

}  // namespace tavrine
