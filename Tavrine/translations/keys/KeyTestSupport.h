#pragma once
// A key as the list and filter tests build it: its id as its name, one
// English value, created at second 1 and modified at `modified`.

#include <cstdint>
#include <string>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine::key_test {

using platform::docdb::Timestamp;

inline TranslationKeyViewModel makeKey(const std::string& id, const std::string& text = "", std::int64_t modified = 10) {
  TranslationKeyViewModel key;
  key.id = id;
  key.key = AttributedText(id);
  key.basePhrase = AttributedText(text);
  TranslationValueViewModel value;
  value.localeId = "en";
  value.phrase = AttributedText(text);
  key.translationValues["en|~|other"] = value;
  key.creationDate = Timestamp{1, 0};
  key.modifiedDate = Timestamp{modified, 0};
  return key;
}

}  // namespace tavrine::key_test
