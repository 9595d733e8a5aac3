#pragma once
// One translation of a glossary term, as far as term detection reads it.

#include <string>

#include "Tavrine/modules/translations/detection/KnownLanguage.h"

namespace tavrine {

struct TermTranslationViewModel {
  std::string id;
  std::string localeId;  // as stored, not normalised
  KnownLanguage language;
  std::string translation;

  bool operator==(const TermTranslationViewModel&) const = default;
};

}  // namespace tavrine
