#pragma once
// One translation unit of an XLIFF or RESX/RESW file before it becomes a key.

#include <map>
#include <string>

namespace tavrine {

struct ParsedTranslationData {
  std::string key;
  std::string rawTranslations;
  std::string description;
  std::map<std::string, std::string> customAttributes;
  friend bool operator==(const ParsedTranslationData&, const ParsedTranslationData&) = default;
};

}  // namespace tavrine
