/*
 * Nests three loops, over keys, assignments and plural forms, and files each open job under its
 * own id. An id source that repeated itself would make the later job replace the earlier one.
 */
#include "Tavrine/tasks/TaskJobs.h"

#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

std::map<std::string, TaskJobViewModel> TaskToKeysInScopeConverterImpl::makeJobs(
    const std::vector<TranslationKeyViewModel>& keys, const std::vector<LangAssignmentViewModel>& assignments) {
  std::map<std::string, TaskJobViewModel> jobs;
  for (const auto& key : keys) {
    for (const auto& assignment : assignments) {
      const auto base = assignment.language.baseLanguage;
      // The one form of a non-plural key depends on the language: the tests expect one for en but
      // other for ja.
      const auto forms = key.isPlural ? pluralForms(base) : std::vector<PluralForm>{singularForm(base)};
      for (const auto form : forms) {
        TaskJobViewModel job;
        job.id = newDocumentId();
        job.keyId = key.id;
        job.language = assignment.language;
        job.pluralForm = form;
        job.assigneeId = assignment.member.userId;
        jobs[job.id] = std::move(job);
      }
    }
  }
  return jobs;
}

}  // namespace tavrine
