#pragma once
// What a human-translation order keeps of a key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/docdb/Value.h"

namespace tavrine {

struct KeySnapshot {
  std::string id;
  std::string key;
  std::string secondaryId;
  std::string basePhrase;
  std::optional<std::string> basePhraseOther;
  std::string description;
  bool isPlural = false;
  std::int64_t charLimit = 0;
  // One element of an order's "keySnapshots" as stored: a missing or mistyped value
  // falls back (the placeholder id, the "missing_translation_key" text, empty, false, 0).
  static KeySnapshot fromDictionary(const platform::docdb::Map& dictionary);
  // Every field; "basePhraseOther" only when present. A blank secondary id is
  // written as a new random document id on each write (the value keeps its own).
  platform::docdb::Map toDictionary() const;
  std::size_t hash() const;
  friend bool operator==(const KeySnapshot&, const KeySnapshot&) = default;
};

}  // namespace tavrine
