#pragma once
// A language the system knows, reduced to what glossary term detection needs:
// equality over every field. The language tables give the full type.

#include <optional>
#include <string>

namespace tavrine {

struct KnownLanguage {
  std::string id;
  std::string languageCode;
  std::optional<std::string> countryCode;
  std::optional<std::string> scriptCode;
  std::string localeId;
  std::string localizedName;
  std::string localizedNameAndCountry;

  bool operator==(const KnownLanguage&) const = default;
};

}  // namespace tavrine
