#pragma once
// Writing string catalogs (.xcstrings): the entry builders and the layout
// the catalog editor writes itself: members sorted by name, two spaces per
// level, " : " between name and value, every "/" escaped, other text raw UTF-8.

#include <cstddef>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Tavrine/import/formats/StringCatalog.h"

namespace tavrine {

// {"stringUnit": {"state": state, "value": value}}
nlohmann::json stringUnitDictionary(const std::string& state, const std::string& value);
nlohmann::json singularLocalizationsDictionary(const std::map<std::string, SCTranslationContainer>& localizations);
// Stores each category's {"stringUnit": ...} in `result` under the category's name,
// replacing what was there; other entries stay.
void addPluralFormStringUnits(const std::map<std::string, SCTranslationContainer>& plural, nlohmann::json& result);
nlohmann::json pluralLocalizationsDictionary(const std::map<std::string, SCPluralVariation>& localizations);

// The document text; "{\n\n}" for an empty object, as the editor writes it.
std::string serializeCatalog(const nlohmann::json& root);

// The keyed form of a singular entry: "extractionState" first, then
// "localizations". Given the entry as it stood before (an entry being
// updated), the members this model does not know ("comment",
// "shouldTranslate", languages not written, ...) are kept.
nlohmann::json encodeSingularLocalizations(const SCSingularLocalizations& value,
                                           const nlohmann::json* previous = nullptr);
// Reads the keyed form; throws DecodingError for a missing or mistyped
// "localizations" or a language that is no string unit. An entry without
// "extractionState" is kept, with an empty state.
SCSingularLocalizations decodeSingularLocalizations(const nlohmann::json& entry);

bool equal(const SCSingularLocalizations& a, const SCSingularLocalizations& b);
std::size_t hashValue(const SCSingularLocalizations& value);

}  // namespace tavrine
