/*
 * Narrows a wizard's keys to those the filter matches and words the notice from the keys that
 * remain, so the count and the list cannot disagree.
 */
#include "Tavrine/filters/KeysInScope.h"

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "platform/strings/Strings.h"

namespace tavrine {

KeysInScope keysInScope(const FilterApplicator* applicator, const std::optional<FilterViewModel>& filter,
                        std::vector<TranslationKeyViewModel> keys, const std::vector<MilestoneViewModel>& milestones,
                        const ProjectViewModel& project) {
  KeysInScope scope;
  if (!filter || !applicator) {
    scope.keys = std::move(keys);
  } else {
    // The matches come as pointers, so each key is copied into the scope, which has to outlive the
    // `keys` argument.
    for (const auto* key : applicator->keysMatchingFilter(keys, *filter, milestones, project)) scope.keys.push_back(*key);
  }
  scope.notice = keysInScopeNotice(scope.keys.size());
  return scope;
}

std::string keysInScopeNotice(std::size_t count) {
  return platform::strings::localizedFormat("selected_number_of_keys_for_task", {std::to_string(count)});
}

}  // namespace tavrine
