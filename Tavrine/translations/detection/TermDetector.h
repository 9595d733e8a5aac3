#pragma once
// Finds the glossary terms that occur in one translation value.

#include <string_view>
#include <vector>

#include "Tavrine/translations/detection/TermComponents.h"
#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

class TermDetector {
 public:
  virtual ~TermDetector() = default;

  // Every occurrence of the terms in `text`, sorted by start, last first. A base
  // value is searched for term names; another value for each translated term's
  // translation in `language` and for the names of untranslated terms. Never fails.
  virtual std::vector<TermComponents> detectTerms(std::string_view text, bool isBaseValue,
                                                  const KnownLanguage& language,
                                                  const std::vector<TermViewModel>& terms) const = 0;
};

}  // namespace tavrine
