#pragma once
// XLIFF 1.2 and 2.0: every unit directly under a file, body or group
// becomes a key in the file's language (source for the base language,
// target otherwise); file, group and unit ids travel as custom attributes.

#include <optional>
#include <vector>

#include "Tavrine/modules/import/importers/FormatImporter.h"
#include "Tavrine/modules/import/importers/ParsedTranslationData.h"

namespace pugi {
class xml_node;
}

namespace tavrine {

class XliffFileImporter : public FormatImporter {
 public:
  using Attributes = std::map<std::string, std::string>;
  static std::vector<ParsedTranslationData> parseGroup(const pugi::xml_node& group, SupportedFileVersion version,
                                                       Attributes attributes, bool takeSource);
  static std::optional<ParsedTranslationData> parseUnit(const pugi::xml_node& unit, SupportedFileVersion version,
                                                        Attributes attributes, bool takeSource);

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

// Non-overlapping occurrences of a literal.
int countOccurrences(std::string_view text, std::string_view literal);

}  // namespace tavrine
