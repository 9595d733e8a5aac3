/*
 * Sorts lists that it takes by value and hands back, so a caller that passes a copy keeps its own
 * order. Keys are compared through keyPrecedes by one chosen field; values go by locale id, then
 * variant, then plural form. Both sorts are stable, so ties stay in the order they came in.
 */
#include "Tavrine/translations/keys/TranslationSorter.h"

#include <algorithm>
#include <memory>
#include <unicode/coll.h>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

bool keyPrecedes(const TranslationKeyViewModel& a, const TranslationKeyViewModel& b, SortAndOrder sortAndOrder) {
  const bool ascending = sortAndOrder.order == OrderOption::ascending;
  switch (sortAndOrder.sort) {
    case SortOption::alphabetically: {
      const int c = compareCaseInsensitive(a.id, b.id);
      // Descending flips the comparison instead of negating it: equal ids give false both ways, as
      // std::stable_sort requires.
      return ascending ? c < 0 : c > 0;
    }
    case SortOption::creationDate:
      return ascending ? a.creationDate < b.creationDate : a.creationDate > b.creationDate;
    case SortOption::modifiedDate:
      return ascending ? a.modifiedDate < b.modifiedDate : a.modifiedDate > b.modifiedDate;
  }
  return false;
}

std::vector<TranslationKeyViewModel> TranslationKeySorterImpl::sortKeys(std::vector<TranslationKeyViewModel> keys,
                                                                        SortAndOrder sortAndOrder) const {
  std::stable_sort(keys.begin(), keys.end(),
                   [&](const auto& a, const auto& b) { return keyPrecedes(a, b, sortAndOrder); });
  return keys;
}

std::vector<TranslationValueViewModel> TranslationSorterImpl::sortTranslationValues(
    std::vector<TranslationValueViewModel> values) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  // Secondary strength ignores case but still tells accents apart.
  if (collator) collator->setStrength(icu::Collator::SECONDARY);
  auto compareLocale = [&](const std::string& a, const std::string& b) {
    // Without a collator the plain comparison stands in, so values are still grouped by locale.
    if (!collator) return compareCaseInsensitive(a, b);
    UErrorCode s = U_ZERO_ERROR;
    return static_cast<int>(collator->compareUTF8(a, b, s));
  };
  std::stable_sort(values.begin(), values.end(), [&](const auto& a, const auto& b) {
    int c = compareLocale(a.localeId, b.localeId);
    if (c != 0) return c < 0;
    // A language's own values first, then each variant's.
    if (a.variant != b.variant) return a.variant < b.variant;
    // Forms rank by their enumerator values.
    return static_cast<unsigned>(a.pluralForm) < static_cast<unsigned>(b.pluralForm);
  });
  return values;
}

}  // namespace tavrine
