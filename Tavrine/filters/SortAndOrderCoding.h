#pragma once
// The key list's sort choice as it is named, hashed and stored: raw values
// (0, 1, 2 and 0, 1), the keyed form {"sort", "order"} of the preference, its
// default, and the start-up rule that publishes the stored choice or stores
// the default.

#include <cstddef>
#include <string>

#include "Tavrine/translations/keys/SortAndOrder.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/plist/Coding.h"

namespace tavrine {

template <>
struct CodedEnumTable<SortOption> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<SortOption, std::int64_t>, 3> cases{{
      {SortOption::alphabetically, 0},
      {SortOption::creationDate, 1},
      {SortOption::modifiedDate, 2},
  }};
};

template <>
struct CodedEnumTable<OrderOption> {
  static constexpr unsigned traits = kCoded;
  static constexpr std::array<CodedCase<OrderOption, std::int64_t>, 2> cases{{
      {OrderOption::ascending, 0},
      {OrderOption::descending, 1},
  }};
};

std::string localizedName(SortOption option);
std::string localizedName(OrderOption option);

inline SortAndOrder defaultSortAndOrder() { return {SortOption::alphabetically, OrderOption::ascending}; }

std::size_t hashOf(const SortAndOrder& choice);

// Once per launch: publish the stored choice, or store (and so publish) the
// default when there is none or it cannot be read.
template <class UserSettingsProvider>
void publishStoredOrDefaultSortAndOrder(UserSettingsProvider& settings) {
  if (auto stored = settings.sortAndOrder()) {
    settings.observableSortingPreference.onNext(*stored);
  } else {
    settings.saveSortAndOrder(defaultSortAndOrder());
  }
}

}  // namespace tavrine

template <>
struct platform::plist::Coding<tavrine::SortAndOrder> {
  static Value encode(const tavrine::SortAndOrder& choice);
  // Both keys required; an integer that is no case is data corruption.
  static tavrine::SortAndOrder decode(const Value& value);
};
