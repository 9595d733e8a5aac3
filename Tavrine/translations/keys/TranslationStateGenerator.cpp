/*
 * Decides how far a user may interact with a translation value by a chain of checks in which the
 * first match wins: view mode, write permission, pending confirmation, then the translatable
 * languages. The batch form runs the same chain for a list and keys the results by value id.
 */
#include "Tavrine/translations/keys/TranslationStateGenerator.h"

#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

TranslationStateGeneratorImpl::TranslationStateGeneratorImpl(std::shared_ptr<const PermissionResolver> permissionResolver)
    : permissionResolver_(std::move(permissionResolver)) {}

UserInteractionStatus TranslationStateGeneratorImpl::interactionStatus(const TranslationValueViewModel& value,
                                                                       const std::set<std::string>& translatable,
                                                                       const ProjectViewModel& project,
                                                                       ViewWorkflow workflow) const {
  if (workflow == ViewWorkflow::displayOnlyFilteredItems ||
      workflow == ViewWorkflow::displayOnlyFilteredItemsInSeparateScene) {
    return UserInteractionStatus::displayOnlyMode;
  }
  const bool mayWrite = permissionResolver_->canWriteInProject(EntityType::translationValue, value.language, project);
  // A base value depends on permission alone; neither a confirmation code nor the translatable set
  // holds it back.
  if (value.isBaseValue) {
    return mayWrite ? UserInteractionStatus::interactionEnabled : UserInteractionStatus::insufficientPermissions;
  }
  if (!mayWrite) return UserInteractionStatus::insufficientPermissions;
  if (value.associatedConfirmationCode) return UserInteractionStatus::pendingTranslation;
  // With the all-languages entry in the set, the value's own locale id need not be listed.
  if (translatable.contains(std::string(KnownLanguage::allLanguagesLocaleId))) {
    return UserInteractionStatus::interactionEnabled;
  }
  if (translatable.contains(value.language->localeId)) return UserInteractionStatus::interactionEnabled;
  return UserInteractionStatus::featureUnavailability;
}

std::map<std::string, UiState> TranslationStateGeneratorImpl::generateStates(
    const std::vector<TranslationValueViewModel>& values, const ProjectViewModel& project, ViewWorkflow workflow) const {
  std::map<std::string, UiState> out;
  for (const auto& value : values) {
    UiState state;
    state.workflow = workflow;
    // With an empty set, a writable value that isn't a base value ends as pendingTranslation or
    // featureUnavailability.
    state.userInteractionStatus = interactionStatus(value, {}, project, workflow);
    // For a repeated id the later value's state stands.
    out.insert_or_assign(value.id(), state);
  }
  return out;
}

}  // namespace tavrine
