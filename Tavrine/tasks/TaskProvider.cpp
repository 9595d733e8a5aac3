/*
 * Supplies the base provider with the task queries and the reading of documents, and joins the
 * records with the members and filters of their project to make view models. That join is live:
 * after both sources have delivered once, a change in either one converts the same records again.
 * Writing goes another way, with completeJob sending a small field update instead of a whole task.
 */
#include "Tavrine/tasks/TaskProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// Pairs with the extern template declaration in the header, which keeps other units from
// instantiating this base themselves; without this line they would fail to link.
template class BaseProvider2<TaskDbModel, TaskViewModel>;

namespace rx = platform::rx;

TaskProvider::TaskProvider(std::shared_ptr<rx::DispatchQueue> networkQueue, std::shared_ptr<rx::Scheduler> networkScheduler,
                           std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                           std::shared_ptr<const LanguageProvider> languageProvider, TaskMemberSource projectMembers,
                           std::shared_ptr<FilterProvider2> filterProvider)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      languageProvider(std::move(languageProvider)),
      projectMembers(std::move(projectMembers)),
      filterProvider(std::move(filterProvider)) {}

DataEntityType TaskProvider::dataEntityType() const { return DataEntityType::task; }

auto TaskProvider::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto TaskProvider::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("projectId", projectId), modifiedAfter);
}

// The optional is filled for every document, because the record reader puts defaults in place of
// missing fields and does not reject anything.
auto TaskProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams&) const
    -> std::optional<DbModel> {
  return TaskDbModel::initFromDictionary(document.data());
}

TaskViewModel TaskProvider::convertRecord(const TaskDbModel& record, const std::vector<MemberLiteViewModel>& members,
                                          const std::vector<FilterViewModel>& filters) const {
  std::optional<FilterViewModel> filter;
  // An id that matches none of the given filters leaves the result empty, the same as a task that
  // has no filter id.
  if (record.filterId) {
    for (const auto& f : filters) {
      if (f.id == *record.filterId) {
        filter = f;
        break;
      }
    }
  }
  return record.toViewModel(*languageProvider, members, filter);
}

auto TaskProvider::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  // The vector holds one element, itself an empty list, so subscribers are told there are no tasks
  // instead of waiting for members and filters.
  if (dbModels.empty()) return rx::Observable<ViewModels>::from(std::vector<ViewModels>(1));
  const std::string orgId = dbModels.front().orgId;
  const std::string projectId = dbModels.front().projectId;
  using Members = std::vector<MemberLiteViewModel>;
  using Filters = std::vector<FilterViewModel>;
  // combineLatest needs a value from both sides, so a blank id or an absent source keeps the whole
  // stream silent; it does not deliver tasks with half their data.
  rx::Observable<Members> members = rx::Observable<Members>::never();
  if (!isBlank(orgId) && !isBlank(projectId) && projectMembers) {
    // The source may repeat equal lists, and each repeat let through would convert and sort all
    // the tasks again.
    members = projectMembers(orgId, projectId).distinctUntilChanged();
  }
  rx::Observable<Filters> filters = rx::Observable<Filters>::never();
  if (!isBlank(projectId) && filterProvider) {
    DbQueryParams params;
    params.projectId = projectId;
    filters = filterProvider->fetchEntities(params, false).distinctUntilChanged();
  }
  auto self = std::static_pointer_cast<const TaskProvider>(shared_from_this());
  // The mapping holds the provider weakly, so a subscription does not keep it alive; once it is
  // gone, a further change yields an empty list. The records are copied because the mapping runs
  // after the caller's reference may have ended.
  std::weak_ptr<const TaskProvider> weak = self;
  auto records = std::make_shared<const DbModels>(dbModels);
  return rx::combineLatest(members, filters).map([weak, records](const std::tuple<Members, Filters>& latest) {
    ViewModels tasks;
    auto self = weak.lock();
    if (!self) return tasks;
    for (const auto& record : *records) tasks.push_back(self->convertRecord(record, std::get<0>(latest), std::get<1>(latest)));
    // Stable, so tasks created at the same moment keep the order of their records from one
    // emission to the next.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const TaskViewModel& a, const TaskViewModel& b) { return a.creationDate < b.creationDate; });
    return tasks;
  });
}

platform::docdb::CollectionReference TaskProvider::collectionReference(const TaskViewModel&) const {
  return reference->mainCollection();
}

rx::Single<TaskJobViewModel> TaskProvider::completeJob(const TaskJobViewModel& job, const TaskViewModel& task) {
  const auto completed = job.toDbModel().completionDate.value_or(platform::docdb::Timestamp::now());
  // The dotted path, for instance jobs.j1.completionDate, touches that one nested field, so jobs
  // completed by others in the meantime are not overwritten. The modification date and user come
  // from the task, which must already carry the new ones.
  platform::docdb::Map update{{"jobs." + job.id + ".completionDate", completed},
                              {"modifiedDate", task.modifiedDate},
                              {"modifiedBy", task.modifiedBy}};
  return updateFields(reference->mainCollection().document(task.id), std::move(update), task)
      .map([job](const TaskViewModel&) { return job; });
}

}  // namespace tavrine
