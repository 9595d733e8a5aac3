#pragma once
// The record provider of tasks, with the least its record and view
// model need so far: the owning subsystem completes them. Its view model is
// the record itself until the task record lands; the task value the filters
// carry is TaskViewModel of Tavrine/tasks.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using TaskDbModel = StoredRecord<struct TaskKind>;

class TaskProvider : public BaseProvider2<TaskDbModel, RecordViewModel<TaskDbModel>> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<TaskDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const ViewModel& viewModel) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<TaskDbModel, RecordViewModel<TaskDbModel>>;

}  // namespace tavrine
