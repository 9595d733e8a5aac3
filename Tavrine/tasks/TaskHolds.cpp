/*
 * Finds which translation values are held by open tasks and marks them on the keys. A read queries
 * a project's tasks, reduces them to a table from key id to value id to task id, and delivers it
 * through a Single; markTaskHeldValues then applies that table to a key list. Read failures end in
 * an empty table rather than an error, so keys are then left unmarked.
 */
#include "Tavrine/tasks/TaskHolds.h"

#include <utility>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Source.h"
#include "platform/docdb/Status.h"

namespace tavrine {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

TaskHeldValues heldValuesOf(const std::vector<TaskDbModel>& tasks) {
  TaskHeldValues held;
  for (const auto& task : tasks) {
    // Deleted and closed tasks hold nothing, whatever the state of their jobs.
    if (task.isDeleted || task.closedDate) continue;
    for (const auto& [id, job] : task.jobs)
      if (!job.completionDate) held[job.keyId].emplace(translationValueId(job.localeId, job.pluralForm), task.id);
  }
  return held;
}

namespace {

void readTasks(docdb::Query query, docdb::Source source, rx::SingleObserver<TaskHeldValues> observer) {
  query.getDocuments(source, [query, source, observer](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
    if (!status.ok()) {
      // One retry only: a failed server read goes to the cache, and a failed cache read succeeds
      // with an empty table, so the observer gets a result on each path.
      if (source == docdb::Source::Server) {
        readTasks(query, docdb::Source::Cache, observer);
      } else {
        observer.onSuccess({});
      }
      return;
    }
    std::vector<TaskDbModel> tasks;
    for (const auto& doc : snapshot.documents.all()) {
      auto task = TaskDbModel::initFromDictionary(doc.data());
      // The id is taken from the document itself, since heldValuesOf puts it into the table.
      task.id = doc.documentID();
      tasks.push_back(std::move(task));
    }
    observer.onSuccess(heldValuesOf(tasks));
  });
}

}  // namespace

rx::Single<TaskHeldValues> readTaskHeldValues(std::shared_ptr<const TavrineDataReference> tasks, std::string projectId) {
  if (!tasks || projectId.empty()) return rx::Single<TaskHeldValues>::just({});
  return rx::Single<TaskHeldValues>::create([tasks, projectId](rx::SingleObserver<TaskHeldValues> observer) {
    readTasks(tasks->mainCollection().whereFieldIsEqualTo("projectId", projectId), docdb::Source::Server, observer);
    // The returned Disposable is not tied to the query, so disposing of it does not cancel the
    // read.
    return rx::Disposable();
  });
}

void markTaskHeldValues(std::vector<TranslationKeyViewModel>& keys, const TaskHeldValues& held,
                        const LanguageProvider& languages) {
  if (held.empty()) return;
  for (auto& key : keys) {
    auto values = held.find(key.id);
    if (values == held.end()) continue;
    for (const auto& [valueId, taskId] : values->second) {
      auto stored = key.translationValues.find(valueId);
      // A stored value keeps its content and only gains the task id.
      if (stored != key.translationValues.end()) {
        stored->second.associatedTaskId = taskId;
        continue;
      }
      // Not stored yet: the blank value the task holds.
      const auto bar = valueId.find("|~|");
      // Splits the id at the separator: "fr|~|one" has it at 2, so the locale is "fr" and the form
      // starts at 5. An id without a separator is all locale, with the form "other".
      TaskJobDbModel job;
      job.localeId = valueId.substr(0, bar);
      job.pluralForm = bar == std::string::npos ? std::string("other") : valueId.substr(bar + 3);
      // Borrows the job's own conversion, so language and plural form are read just as they are
      // for a task's jobs.
      const auto asJob = job.toViewModel(languages);
      auto value = TranslationValueViewModel::blank();
      value.localeId = job.localeId;
      value.language = asJob.language;
      value.pluralForm = asJob.pluralForm;
      value.isBaseValue = false;
      value.associatedTaskId = taskId;
      // Inserted only if the blank's own id equals the table's, so a value is never filed under a
      // key that disagrees with it.
      if (value.id() == valueId) key.translationValues.insert_or_assign(InternedText(valueId), std::move(value));
    }
  }
}

}  // namespace tavrine
