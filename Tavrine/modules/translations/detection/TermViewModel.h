#pragma once
// A glossary term of an organisation, as far as term detection reads it.

#include <string>
#include <vector>

#include "Tavrine/modules/translations/detection/TermTranslationViewModel.h"

namespace tavrine {

struct TermViewModel {
  std::string id;
  std::string name;
  std::vector<TermTranslationViewModel> translations;  // in stored order
  bool translatable = false;

  bool isEmpty() const { return id.empty(); }
  bool operator==(const TermViewModel&) const = default;
};

}  // namespace tavrine
