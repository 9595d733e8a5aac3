#pragma once
// The jobs of a new task: one for every key, every assigned language and
// every plural form the key needs in that language, each with a new id and
// no completion. Nothing is filtered: choosing the keys and assignments is
// the caller's work. Stateless apart from the id source; as thread-safe as it.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/tasks/TaskViewModel.h"

namespace tavrine {

class TaskToJobsConverter {
 public:
  virtual ~TaskToJobsConverter() = default;
  virtual std::map<std::string, TaskJobViewModel> makeJobs(const std::vector<TranslationKeyViewModel>& keys,
                                                           const std::vector<LangAssignmentViewModel>& assignments) = 0;
};

class TaskToKeysInScopeConverterImpl : public TaskToJobsConverter {
 public:
  // A new document id per call, made locally (the factory passes the entity-id generator's).
  explicit TaskToKeysInScopeConverterImpl(std::function<std::string()> newDocumentId)
      : newDocumentId(std::move(newDocumentId)) {}
  std::map<std::string, TaskJobViewModel> makeJobs(const std::vector<TranslationKeyViewModel>& keys,
                                                   const std::vector<LangAssignmentViewModel>& assignments) override;

  const std::function<std::string()> newDocumentId;
};

}  // namespace tavrine
