/*
 * Reads order data out of loosely typed stored maps into plain structs. Snapshot fields that are
 * missing or of the wrong type fall back to defaults, and list or map entries that are not maps
 * are skipped, so one malformed entry does not stop the rest from being read. The two order
 * functions return an empty container when the field they start from is absent.
 */
#include "Tavrine/modules/translations/keys/OrderLockFields.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/projects/RecordFields.h"
#include "platform/strings/Strings.h"

namespace tavrine {

KeySnapshot KeySnapshot::fromDictionary(const platform::docdb::Map& dictionary) {
  // Null stands both for a missing field and for one that is not a string; the code below chooses
  // the fallback.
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
  // The fallbacks for id and key replace an absent field; a stored empty string is kept as it is.
  s.id = id ? *id : std::string(fallbackEntityId);
  const std::string* key = string("key");
  s.key = key ? *key : platform::strings::localized("missing_translation_key");
  s.secondaryId = orEmpty("secondaryId");
  s.basePhrase = orEmpty("basePhrase");
  // Stays unset when absent, which keeps a missing phrase apart from a stored empty one.
  if (const std::string* other = string("basePhraseOther")) s.basePhraseOther = *other;
  s.description = orEmpty("description");
  if (auto it = dictionary.find("isPlural"); it != dictionary.end())
    if (const bool* b = it->second.ifBoolean()) s.isPlural = *b;
  if (auto it = dictionary.find("charLimit"); it != dictionary.end())
    if (const std::int64_t* n = it->second.ifInteger()) s.charLimit = *n;
  return s;
}

std::vector<KeySnapshot> orderKeySnapshots(const OrderViewModel& order) {
  std::vector<KeySnapshot> out;
  const auto* list = fields::find(order.fields, "keySnapshots");
  if (!list || !list->ifArray()) return out;
  for (const auto& element : *list->ifArray()) {
    const auto* map = element.ifMap();
    if (!map) continue;
    out.push_back(KeySnapshot::fromDictionary(*map));
  }
  return out;
}

std::map<std::string, LangOrderViewModel> orderTranslationsByLanguage(const OrderViewModel& order) {
  std::map<std::string, LangOrderViewModel> out;
  const auto* languages = fields::map(order.fields, "translationsByLanguage");
  if (!languages) return out;
  for (const auto& [language, entry] : *languages) {
    const auto* languageOrder = entry.ifMap();
    if (!languageOrder) continue;
    LangOrderViewModel lang;
    // A language whose map has no jobInfos still gets an entry, with no jobs; one whose value is
    // not a map gets no entry.
    if (const auto* jobs = fields::map(*languageOrder, "jobInfos")) {
      for (const auto& [jobId, job] : *jobs) {
        const auto* m = job.ifMap();
        if (!m) continue;
        lang.jobInfos.emplace(jobId, TranslationJobInfoViewModel{
                                         record::text(*m, "keyId"), record::text(*m, "localeId"),
                                         fromRaw<PluralForm>(record::text(*m, "pluralForm")).value_or(PluralForm::other)});
      }
    }
    out.emplace(language, std::move(lang));
  }
  return out;
}

}  // namespace tavrine
