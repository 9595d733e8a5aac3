#pragma once
// XLIFF 1.2 and 2.0: every unit directly under a file, body or group
// becomes a key in the file's language (source for the base language,
// target otherwise); file, group and unit ids travel as custom attributes.
// Inline elements (<g>, <x/>, <pc>, <ph/>, <mrk>) stay in the text as markup.

#include <optional>
#include <vector>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/import/importers/ParsedTranslationData.h"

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

// The key name of a unit whose name a unit of an earlier <file> element of
// the document has too (an app's and its extensions' Info.plist strings):
// "original::name", a key of its own. The export takes the prefix off again.
inline constexpr std::string_view kXliffFileSeparator = "::";
// Marks a key whose texts are characters that read as markup ("&lt;i&gt;"
// in the file): the export writes them escaped, not as elements.
inline constexpr std::string_view xliffCharacterDataAttributeKey = "xliff_character_data";
std::string xliffKeyNameInFile(std::string_view original, std::string_view unitName);
// The unit's name in its <file>: the key name without its file's prefix.
std::string xliffUnitNameOf(std::string_view keyName, std::string_view original);

// The version a document is read as: its "version" attribute, with 1.1 read
// as 1.2; without one, "2.0" for the 2.0 namespace and "1.2" otherwise.
std::string xliffVersionOf(const pugi::xml_node& root);

// Non-overlapping occurrences of a literal.
int countOccurrences(std::string_view text, std::string_view literal);

}  // namespace tavrine
