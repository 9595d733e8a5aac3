#pragma once
// Whether the signed-in user may edit each translation value in the key
// editor, and why not; and the row states of the base values.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/shared/UiState.h"

namespace tavrine {

class PermissionResolver;
struct KnownLanguage;
struct ProjectViewModel;
struct TranslationValueViewModel;

class TranslationStateGenerator {
 public:
  virtual ~TranslationStateGenerator() = default;
  // `translatable`: the locale ids of the languages that need translation for the key.
  virtual UserInteractionStatus interactionStatus(const TranslationValueViewModel& value,
                                                  const std::set<std::string>& translatable,
                                                  const ProjectViewModel& project, ViewWorkflow workflow) const = 0;
  virtual std::map<std::string, UiState> generateStates(const std::vector<TranslationValueViewModel>& values,
                                                        const ProjectViewModel& project, ViewWorkflow workflow) const = 0;
};

class TranslationStateGeneratorImpl : public TranslationStateGenerator {
 public:
  explicit TranslationStateGeneratorImpl(std::shared_ptr<const PermissionResolver> permissionResolver);
  UserInteractionStatus interactionStatus(const TranslationValueViewModel& value, const std::set<std::string>& translatable,
                                          const ProjectViewModel& project, ViewWorkflow workflow) const override;
  std::map<std::string, UiState> generateStates(const std::vector<TranslationValueViewModel>& values,
                                                const ProjectViewModel& project, ViewWorkflow workflow) const override;

 private:
  std::shared_ptr<const PermissionResolver> permissionResolver_;
};

}  // namespace tavrine
