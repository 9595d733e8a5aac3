/*
 * Reads a key snapshot from a stored map, writes it back and hashes it. Reading gives a field that
 * is missing or of another type a default instead of failing. A round trip keeps the fields except
 * a blank secondaryId, which writing replaces.
 */
#include "Tavrine/translations/keys/OrderLockFields.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/RandomIds.h"
#include "platform/strings/Strings.h"

namespace tavrine {

KeySnapshot KeySnapshot::fromDictionary(const platform::docdb::Map& dictionary) {
  // Null both for a missing field and for one that is not a text, so callers treat the two alike.
  auto string = [&](const char* key) -> const std::string* {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : it->second.ifString();
  };
  auto orEmpty = [&](const char* key) {
    const std::string* v = string(key);
    return v ? *v : std::string();
  };
  KeySnapshot s;
  const std::string* id = string("id");
  s.id = id ? *id : std::string(fallbackEntityId);
  const std::string* key = string("key");
  s.key = key ? *key : platform::strings::localized("missing_translation_key");
  s.secondaryId = orEmpty("secondaryId");
  s.basePhrase = orEmpty("basePhrase");
  // Stays unset when absent, which keeps "no plural phrase" apart from an empty one.
  if (const std::string* other = string("basePhraseOther")) s.basePhraseOther = *other;
  s.description = orEmpty("description");
  if (auto it = dictionary.find("isPlural"); it != dictionary.end())
    if (const bool* b = it->second.ifBoolean()) s.isPlural = *b;
  if (auto it = dictionary.find("charLimit"); it != dictionary.end())
    if (const std::int64_t* n = it->second.ifInteger()) s.charLimit = *n;
  return s;
}

platform::docdb::Map KeySnapshot::toDictionary() const {
  // A blank secondaryId gets a random id in the map alone; the snapshot keeps its blank, so two
  // calls write different ids.
  platform::docdb::Map map{{"id", id},
                           {"key", key},
                           {"secondaryId", isBlank(secondaryId) ? randomDocumentId() : secondaryId},
                           {"basePhrase", basePhrase},
                           {"description", description},
                           {"isPlural", isPlural},
                           {"charLimit", charLimit}};
  // Left out when unset, so that reading the map back leaves it unset too.
  if (basePhraseOther) map["basePhraseOther"] = *basePhraseOther;
  return map;
}

std::size_t KeySnapshot::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, id);
  hashCombine(seed, key);
  hashCombine(seed, secondaryId);
  hashCombine(seed, basePhrase);
  hashCombine(seed, basePhraseOther);
  hashCombine(seed, description);
  hashCombine(seed, isPlural);
  hashCombine(seed, charLimit);
  return seed;
}

}  // namespace tavrine
