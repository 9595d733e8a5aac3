#pragma once
// The record provider of tasks at tasks/{id}: the tasks of an organisation
// or of a project, each with its applied filter (from the project's filters),
// its assignees (from the project's members; a user who left becomes the
// not-available member) and its progress per language, oldest creation first;
// and the completion of one job as a field update of the task document. A
// completion the database refuses later is rolled back there and logged.
// Threads as BaseProvider2 (streams on networkScheduler). Create with std::make_shared.

#include <functional>
#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/tasks/TaskRecord.h"
#include "Tavrine/tasks/TaskViewModel.h"

namespace tavrine {

class FilterProvider2;
class LanguageProvider;

// The members of a project (organisation id, project id); equal lists may repeat.
using TaskMemberSource =
    std::function<platform::rx::Observable<std::vector<MemberLiteViewModel>>(const std::string&, const std::string&)>;

class TaskProvider : public BaseProvider2<TaskDbModel, TaskViewModel> {
 public:
  TaskProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
               std::shared_ptr<platform::rx::Scheduler> networkScheduler,
               std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
               std::shared_ptr<const LanguageProvider> languageProvider, TaskMemberSource projectMembers,
               std::shared_ptr<FilterProvider2> filterProvider);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<TaskDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const override;
  // Nothing until both the members and the filters of the first record's project are in.
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const TaskViewModel& viewModel) const override;

  TaskViewModel convertRecord(const TaskDbModel& record, const std::vector<MemberLiteViewModel>& members,
                              const std::vector<FilterViewModel>& filters) const;
  // `task` already holds the completed job; the single delivers `job` once the update is issued.
  platform::rx::Single<TaskJobViewModel> completeJob(const TaskJobViewModel& job, const TaskViewModel& task);

  const std::shared_ptr<const LanguageProvider> languageProvider;
  const TaskMemberSource projectMembers;
  const std::shared_ptr<FilterProvider2> filterProvider;
};

extern template class BaseProvider2<TaskDbModel, TaskViewModel>;

}  // namespace tavrine
