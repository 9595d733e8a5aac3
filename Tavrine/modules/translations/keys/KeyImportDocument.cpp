/*
 * Builds the nested document map for one key: first the values by id, then the custom attributes,
 * then the outer map that takes both by move. Some texts are left out when they are empty or
 * blank, so the fields present vary from key to key.
 */
#include "Tavrine/modules/translations/keys/KeyImportDocument.h"

#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

namespace docdb = platform::docdb;

// Filled entry by entry, in name order at the end: a map made from a braced
// list copies every entry out of the list, the key's whole map of values
// with it.
docdb::Map keyImportDocument(const TranslationKeyViewModel& key) {
  // Hints the end as the insert position, which is fast while names arrive in ascending order, so
  // a new field belongs at its sorted place among the put calls.
  auto put = [](docdb::Map& m, const char* name, docdb::Value value) { m.emplace_hint(m.end(), name, std::move(value)); };
  docdb::Map values;
  for (const auto& [valueId, v] : key.translationValues) {
    docdb::Map value;
    put(value, "createdBy", v.createdBy.str());
    put(value, "creationDate", v.creationDate);
    put(value, "isBase", v.isBaseValue);
    put(value, "isDeleted", v.isDeleted);
    put(value, "localeId", v.localeId.str());
    put(value, "modifiedBy", v.modifiedBy.str());
    put(value, "modifiedDate", v.modifiedDate);
    put(value, "phrase", v.phrase.string);
    put(value, "pluralForm", std::string(toRaw(v.pluralForm)));
    put(value, "providedBy", static_cast<std::int64_t>(toRaw(v.providedBy)));
    if (!v.variant.str().empty()) put(value, "variant", v.variant.str());
    values.emplace_hint(values.end(), valueId.str(), std::move(value));
  }
  docdb::Map attributes;
  for (const auto& [name, text] : key.customAttributes) attributes.emplace_hint(attributes.end(), name, text);
  docdb::Map map;
  if (!key.basePhrase.string.empty()) put(map, "basePhrase", key.basePhrase.string);
  put(map, "bucket", key.bucket);
  put(map, "createdBy", key.createdBy);
  put(map, "creationDate", key.creationDate);
  put(map, "customAttributes", std::move(attributes));
  if (!isBlank(key.description.string)) put(map, "description", key.description.string);
  // Written as false whatever the key holds, while each translation value above carries its own
  // flag.
  put(map, "isDeleted", false);
  put(map, "isPlural", key.isPlural);
  put(map, "modifiedBy", key.modifiedBy);
  put(map, "modifiedDate", key.modifiedDate);
  // A blank id is replaced by a random one, so two calls for such a key can give different
  // documents.
  put(map, "secondaryId", isBlank(key.secondaryId) ? randomDocumentId() : key.secondaryId);
  put(map, "translations", std::move(values));
  return map;
}

}  // namespace tavrine
