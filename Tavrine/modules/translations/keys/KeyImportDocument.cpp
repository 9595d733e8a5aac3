#include "Tavrine/modules/translations/keys/KeyImportDocument.h"

#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map keyImportDocument(const TranslationKeyViewModel& key) {
  docdb::Map values;
  for (const auto& [valueId, v] : key.translationValues) {
    docdb::Map value{
        {"isBase", v.isBaseValue},
        {"localeId", v.localeId.str()},
        {"pluralForm", std::string(toRaw(v.pluralForm))},
        {"phrase", v.phrase.string},
        {"providedBy", static_cast<std::int64_t>(toRaw(v.providedBy))},
        {"creationDate", v.creationDate},
        {"modifiedDate", v.modifiedDate},
        {"createdBy", v.createdBy.str()},
        {"modifiedBy", v.modifiedBy.str()},
        {"isDeleted", v.isDeleted},
    };
    if (!v.variant.str().empty()) value.emplace("variant", v.variant.str());
    values.emplace(valueId.str(), std::move(value));
  }
  docdb::Map attributes;
  for (const auto& [name, text] : key.customAttributes) attributes.emplace(name, text);
  docdb::Map map{
      {"isPlural", key.isPlural},
      {"modifiedDate", key.modifiedDate},
      {"creationDate", key.creationDate},
      {"createdBy", key.createdBy},
      {"modifiedBy", key.modifiedBy},
      {"bucket", key.bucket},
      {"isDeleted", false},
      {"secondaryId", isBlank(key.secondaryId) ? randomDocumentId() : key.secondaryId},
      {"translations", std::move(values)},
      {"customAttributes", std::move(attributes)},
  };
  if (!key.basePhrase.string.empty()) map.emplace("basePhrase", key.basePhrase.string);
  if (!isBlank(key.description.string)) map.emplace("description", key.description.string);
  return map;
}

}  // namespace tavrine
