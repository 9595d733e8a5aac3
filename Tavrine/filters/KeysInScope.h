#pragma once
// The keys a wizard's scope step leaves in, as the template, task and order
// wizards show them: the keys a filter selects, in their order, and the notice
// that counts them. Stateless; safe from any thread.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class FilterApplicator;
struct FilterViewModel;
struct MilestoneViewModel;
struct ProjectViewModel;

struct KeysInScope {
  std::vector<TranslationKeyViewModel> keys;
  // "selected_number_of_keys_for_task" with the count.
  std::string notice;
  // A scope with no key in it cannot be ordered or assigned.
  bool isEmpty() const { return keys.empty(); }
};

// Without a filter (or without an applicator to test one) every key is in
// scope; `milestones` are all milestones of the project.
KeysInScope keysInScope(const FilterApplicator* applicator, const std::optional<FilterViewModel>& filter,
                        std::vector<TranslationKeyViewModel> keys, const std::vector<MilestoneViewModel>& milestones,
                        const ProjectViewModel& project);
// The notice of a scope of `count` keys.
std::string keysInScopeNotice(std::size_t count);

}  // namespace tavrine
