/*
 * Narrows a key list to the keys named by the user's open jobs in a task.
 */
#include "Tavrine/tasks/AssignedKeys.h"

#include <set>

namespace tavrine {

std::vector<TranslationKeyViewModel> keysAssignedInTask(const std::vector<TranslationKeyViewModel>& keys,
                                                        const TaskViewModel& task, const std::string& userId) {
  // A set, because several jobs can name one key; the key is still returned once per entry in
  // keys.
  std::set<std::string> keyIds;
  for (const auto& job : task.openJobs(userId)) keyIds.insert(job.keyId);
  std::vector<TranslationKeyViewModel> out;
  for (const auto& key : keys) {
    if (keyIds.count(key.id)) out.push_back(key);
  }
  return out;
}

}  // namespace tavrine
