#pragma once
// The keys of a task that the signed-in user still has to work on: the key
// list narrows a task's keys with it. Stateless; safe from any thread.

#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/tasks/TaskViewModel.h"

namespace tavrine {

// The keys, in their order, on which the user has a job of the task that is
// not completed; none for a closed task.
std::vector<TranslationKeyViewModel> keysAssignedInTask(const std::vector<TranslationKeyViewModel>& keys,
                                                        const TaskViewModel& task, const std::string& userId);

}  // namespace tavrine
