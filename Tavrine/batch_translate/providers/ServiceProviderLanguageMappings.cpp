/*
 * Flattens graded language mappings into plain strings for an order, and hashes the resulting
 * record.
 */
#include "Tavrine/batch_translate/providers/ServiceProviderLanguageMappings.h"

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

ServiceProviderLanguageMappings ServiceProviderLanguageMappings::make(
    const std::unordered_map<KnownLanguage, GengoLangAndGrade>& mappings, std::string version) {
  ServiceProviderLanguageMappings out;
  for (const auto& [language, service] : mappings) {
    // "es-la" with grade 2 is stored as "es-la|~|2". Languages sharing a locale id would overwrite
    // each other.
    out.gengoMappings[language.localeId] = service.gengoCode + "|~|" + std::to_string(toRaw(service.grade));
  }
  out.version = std::move(version);
  return out;
}

}  // namespace tavrine

std::size_t std::hash<tavrine::ServiceProviderLanguageMappings>::operator()(
    const tavrine::ServiceProviderLanguageMappings& m) const {
  // Takes in both fields that equality compares, so equal records hash alike.
  std::size_t h = 0;
  tavrine::hashCombine(h, m.gengoMappings);
  tavrine::hashCombine(h, m.version);
  return h;
}
