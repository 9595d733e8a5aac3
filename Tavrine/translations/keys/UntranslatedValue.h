#pragma once
// What counts as translated: a value with text that is not blank, or, in a
// project of assets, a value with a file. The key statistics' blank keys and a
// task's remaining translations both ask it. Pure.

#include <string>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

// The value under `valueId` is missing or untranslated.
inline bool lacksValue(const TranslationKeyViewModel& key, const std::string& valueId, bool assets) {
  auto it = key.translationValues.find(valueId);
  if (it == key.translationValues.end()) return true;
  if (assets) return !it->second.localizableContent;
  return isBlank(it->second.phrase.string);
}

}  // namespace tavrine
