#pragma once
// The language mappings recorded with a human-translation order: per project
// locale id the service's language code, "|~|" and the grade's number, with
// the version of the mapping table that produced them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/LangMappingsDbModel.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

template <>
struct CodedEnumTable<LanguageMappingGrade> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<LanguageMappingGrade, std::int64_t>, 3> cases{{
      {LanguageMappingGrade::perfectMatch, 0},
      {LanguageMappingGrade::matchedByBaseLanguage, 1},
      {LanguageMappingGrade::matchedByRegionalDialect, 2},
  }};
};

struct ServiceProviderLanguageMappings {
  std::map<std::string, std::string> gengoMappings;
  std::string version;

  static ServiceProviderLanguageMappings make(const std::unordered_map<KnownLanguage, GengoLangAndGrade>& mappings,
                                              std::string version);

  friend bool operator==(const ServiceProviderLanguageMappings&, const ServiceProviderLanguageMappings&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ServiceProviderLanguageMappings> {
  std::size_t operator()(const tavrine::ServiceProviderLanguageMappings& m) const;
};
