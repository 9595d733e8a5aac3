// The keys a wizard's scope step leaves in, as all three wizards count them.

#include <gtest/gtest.h>

#include <set>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/filters/KeysInScope.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

// Passes the keys whose id holds the filter's name.
struct ByName : FilterApplicator {
  bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel& filter,
                        const std::vector<MilestoneViewModel>&, const ProjectViewModel&) const override {
    // A plain substring test: the name "title" passes "home.title" and "menu.title" but not
    // "home.body". An empty name would pass every key.
    return key.id.find(filter.name) != std::string::npos;
  }
  // The result points into the caller's `keys`, so it is valid only while that vector lives and is
  // not resized.
  std::vector<const TranslationKeyViewModel*> keysMatchingFilter(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const FilterViewModel& filter,
                                                                 const std::vector<MilestoneViewModel>& milestones,
                                                                 const ProjectViewModel& project) const override {
    std::vector<const TranslationKeyViewModel*> out;
    for (const auto& key : keys)
      if (keyMatchesFilter(key, filter, milestones, project)) out.push_back(&key);
    return out;
  }
  // keysInScope asks only for keys, so the empty answer has no effect on the cases below.
  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel&, const FilterViewModel&,
                                                       const ProjectViewModel&, bool) const override {
    return {};
  }
};

// Builds keys that differ in their ids alone, in the order given, as ByName looks at nothing else
// of a key.
std::vector<TranslationKeyViewModel> keys(std::initializer_list<const char*> ids) {
  std::vector<TranslationKeyViewModel> out;
  for (const char* id : ids) {
    auto key = TranslationKeyViewModel::makeEmpty();
    key.id = id;
    out.push_back(key);
  }
  return out;
}

// Sets the name and leaves the rest at its defaults, since ByName reads only the name.
std::optional<FilterViewModel> named(const char* name) {
  FilterViewModel filter;
  filter.name = name;
  return filter;
}

TEST(KeysInScope, AFilterKeepsTheKeysItSelectsInTheirOrder) {
  const ByName applicator;
  struct Case {
    const char* what;
    // Null takes the branch that ignores the filter, even when one is given.
    const FilterApplicator* applicator;
    std::optional<FilterViewModel> filter;
    std::vector<std::string> inScope;
  };
  const std::vector<Case> cases{
      {"no filter: every key", &applicator, std::nullopt, {"home.title", "home.body", "menu.title"}},
      {"a filter: the keys it selects, in order", &applicator, named("title"), {"home.title", "menu.title"}},
      {"a filter selecting none: an empty scope", &applicator, named("footer"), {}},
      {"nothing to test a filter with: every key", nullptr, named("title"), {"home.title", "home.body", "menu.title"}},
  };
  for (const auto& c : cases) {
    // Every row runs the same expectations, so the trace is what tells which row failed.
    SCOPED_TRACE(c.what);
    const auto scope = keysInScope(c.applicator, c.filter, keys({"home.title", "home.body", "menu.title"}), {},
                                   ProjectViewModel::makeEmpty());
    std::vector<std::string> ids;
    for (const auto& key : scope.keys) ids.push_back(key.id);
    // Vectors compare element by element, so a changed order fails here as well as a missing key.
    EXPECT_EQ(ids, c.inScope);
    EXPECT_EQ(scope.isEmpty(), c.inScope.empty());
    // The expected count comes from the table: "title" leaves 2 of the 3 keys, so the notice must
    // be the one for 2.
    EXPECT_EQ(scope.notice, platform::strings::localizedFormat("selected_number_of_keys_for_task",
                                                               {std::to_string(c.inScope.size())}));
  }
  // The loop formats both sides alike and would still pass if the text dropped its argument; two
  // different counts have to give different notices.
  EXPECT_NE(keysInScopeNotice(2), keysInScopeNotice(12)) << "the count is in the notice";
}

}  // namespace
}  // namespace tavrine
