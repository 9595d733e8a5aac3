/*
 * Sorts translation keys by id or date, and translation values by locale and then plural form.
 * Both methods take their list by value, reorder it in place and return it, so a caller that moves
 * its list in pays for no copy. The sorts are stable: entries that compare equal keep the order
 * they came in.
 */
#include "Tavrine/modules/translations/keys/TranslationSorter.h"

#include <algorithm>
#include <memory>
#include <unicode/coll.h>

#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

std::vector<TranslationKeyViewModel> TranslationKeySorterImpl::sortKeys(std::vector<TranslationKeyViewModel> keys,
                                                                        SortAndOrder sortAndOrder) const {
  const bool ascending = sortAndOrder.order == OrderOption::ascending;
  switch (sortAndOrder.sort) {
    case SortOption::alphabetically:
      // Descending tests c > 0 and does not negate the ascending test: a comparator has to be
      // false for equal elements, and the negation would be true.
      std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        int c = compareCaseInsensitive(a.id, b.id);
        return ascending ? c < 0 : c > 0;
      });
      break;
    case SortOption::creationDate:
      std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return ascending ? a.creationDate < b.creationDate : a.creationDate > b.creationDate;
      });
      break;
    case SortOption::modifiedDate:
      std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return ascending ? a.modifiedDate < b.modifiedDate : a.modifiedDate > b.modifiedDate;
      });
      break;
  }
  return keys;
}

std::vector<TranslationValueViewModel> TranslationSorterImpl::sortTranslationValues(
    std::vector<TranslationValueViewModel> values) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  // Secondary strength weighs accents but not case, so "en" and "EN" tie and the plural form
  // decides.
  if (collator) collator->setStrength(icu::Collator::SECONDARY);
  auto compareLocale = [&](const std::string& a, const std::string& b) {
    if (!collator) return compareCaseInsensitive(a, b);
    // A fresh status per call, since ICU does nothing when handed one that already holds a
    // failure.
    UErrorCode s = U_ZERO_ERROR;
    return static_cast<int>(collator->compareUTF8(a, b, s));
  };
  std::stable_sort(values.begin(), values.end(), [&](const auto& a, const auto& b) {
    int c = compareLocale(a.localeId, b.localeId);
    if (c != 0) return c < 0;
    return static_cast<unsigned>(a.pluralForm) < static_cast<unsigned>(b.pluralForm);
  });
  return values;
}

}  // namespace tavrine
