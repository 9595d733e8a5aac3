#pragma once
// The translation values that tasks hold: every value an open job of an
// open task covers. Nothing marks them in the keys themselves, so whatever
// must leave them alone (machine translation) asks the tasks.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/tasks/TaskRecord.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "platform/rx/Single.h"

namespace tavrine {

class LanguageProvider;
class TavrineDataReference;

// Key id -> value id ("de|~|other") -> the id of the task that holds it.
using TaskHeldValues = std::map<std::string, std::map<std::string, std::string>>;

// Those of `tasks` (deleted and closed tasks and completed jobs hold none).
TaskHeldValues heldValuesOf(const std::vector<TaskDbModel>& tasks);

// The project's tasks as the team server has them now (this program's copy
// when it cannot be reached); none when neither can be read.
platform::rx::Single<TaskHeldValues> readTaskHeldValues(std::shared_ptr<const TavrineDataReference> tasks,
                                                        std::string projectId);

// Each value of `keys` that a task holds carries that task's id; a held value
// a key does not store yet is added to it, blank.
void markTaskHeldValues(std::vector<TranslationKeyViewModel>& keys, const TaskHeldValues& held,
                        const LanguageProvider& languages);

}  // namespace tavrine
