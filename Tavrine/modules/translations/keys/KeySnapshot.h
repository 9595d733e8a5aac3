#pragma once
// What a human-translation order keeps of a key.

#include <cstdint>
#include <optional>
#include <string>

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
  friend bool operator==(const KeySnapshot&, const KeySnapshot&) = default;
};

}  // namespace tavrine
