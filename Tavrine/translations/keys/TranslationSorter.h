#pragma once
// Stateless orders of keys and values. Keys: one field and direction, plain
// case-insensitive names, stable. Values: locale id by the current locale's
// case-insensitive collation, then plural form, stable. Safe from any thread.

#include <vector>

#include "Tavrine/translations/keys/SortAndOrder.h"

namespace tavrine {

struct TranslationKeyViewModel;
struct TranslationValueViewModel;

// Whether `a` comes before `b` in the key list's order (ids ignoring case, or a date).
bool keyPrecedes(const TranslationKeyViewModel& a, const TranslationKeyViewModel& b, SortAndOrder sortAndOrder);

class TranslationKeySorter {
 public:
  virtual ~TranslationKeySorter() = default;
  virtual std::vector<TranslationKeyViewModel> sortKeys(std::vector<TranslationKeyViewModel> keys,
                                                        SortAndOrder sortAndOrder) const = 0;
};

class TranslationKeySorterImpl : public TranslationKeySorter {
 public:
  std::vector<TranslationKeyViewModel> sortKeys(std::vector<TranslationKeyViewModel> keys,
                                                SortAndOrder sortAndOrder) const override;
};

class TranslationSorter {
 public:
  virtual ~TranslationSorter() = default;
  virtual std::vector<TranslationValueViewModel> sortTranslationValues(std::vector<TranslationValueViewModel> values) const = 0;
};

class TranslationSorterImpl : public TranslationSorter {
 public:
  std::vector<TranslationValueViewModel> sortTranslationValues(std::vector<TranslationValueViewModel> values) const override;
};

}  // namespace tavrine
