/*
 * Encodes one key in a single pass, from the view model straight into a per-thread encoder. The
 * chosen values go first, each as a map of its own, followed by the key's own fields, and finish()
 * gives the result. Blank optional texts are left out, so a merge does not touch what is stored
 * under them.
 */
#include "Tavrine/translations/keys/KeyImportDocument.h"

#include <cstdint>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/RandomIds.h"
#include "Tavrine/translations/keys/KeyFieldChanges.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

// Each map's entries last name first, as the encoder takes them.
platform::docdb::EncodedFields keyImportFields(const TranslationKeyViewModel& key, const ValuesMadeOver* only) {
  // The encoder outlives the call, so reset() must come first to drop what an earlier key left in
  // it.
  thread_local platform::docdb::FieldsEncoder e;
  e.reset();
  e.beginMap();
  const auto& values = key.translationValues;
  for (auto it = values.end(); it != values.begin();) {
    const auto& [valueId, v] = *--it;
    // When no value passes, "translations" is still written, as an empty map.
    if (only && !only->texts().count(valueId.str())) continue;
    e.beginMap();
    if (!v.variant.str().empty()) e.text("variant", v.variant.str());
    e.integer("providedBy", static_cast<std::int64_t>(toRaw(v.providedBy)));
    e.text("pluralForm", toRaw(v.pluralForm));
    e.text("phrase", v.phrase.string);
    e.timestamp("modifiedDate", v.modifiedDate);
    e.text("modifiedBy", v.modifiedBy.str());
    e.text("localeId", v.localeId.str());
    e.boolean("isDeleted", v.isDeleted);
    e.boolean("isBase", v.isBaseValue);
    e.timestamp("creationDate", v.creationDate);
    e.text("createdBy", v.createdBy.str());
    // A map gets its name when it is closed, so each beginMap needs its own endMap.
    e.endMap(valueId.str());
  }
  e.endMap("translations");
  // A blank secondary id is replaced by a new random one, so encoding such a key twice gives
  // different fields.
  e.text("secondaryId", isBlank(key.secondaryId) ? randomDocumentId() : key.secondaryId);
  e.timestamp("modifiedDate", key.modifiedDate);
  e.text("modifiedBy", key.modifiedBy);
  e.boolean("isPlural", key.isPlural);
  e.boolean("isDeleted", false);
  if (!isBlank(key.description.string)) e.text("description", key.description.string);
  e.beginMap();
  for (auto it = key.customAttributes().rbegin(); it != key.customAttributes().rend(); ++it) e.text(it->first, it->second);
  e.endMap("customAttributes");
  e.timestamp("creationDate", key.creationDate);
  e.text("createdBy", key.createdBy);
  e.integer("bucket", key.bucket);
  if (!key.basePhrase.string.empty()) e.text("basePhrase", key.basePhrase.string);
  return e.finish();
}

}  // namespace tavrine
