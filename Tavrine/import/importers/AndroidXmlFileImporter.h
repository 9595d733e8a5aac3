#pragma once
// Android string resources: <string> entries become singular keys,
// <plurals> entries plural keys; other resources are counted and skipped.

#include <string>
#include <string_view>

#include "Tavrine/import/importers/FormatImporter.h"

namespace tavrine {

class AndroidXmlFileImporter : public FormatImporter {
 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

// The text an app shows for a resource text, read as Android reads it: runs
// of white space outside double quotes become one space and are dropped at
// both ends, unescaped double quotes only quote, and \n \t \' \" \\ \@ \?
// \uXXXX stand for their character. One reader goes over all the texts of
// one value, inline markup between them, so quoting and spacing carry over.
class AndroidTextReader {
 public:
  std::string read(std::string_view raw);
  // The space due before a tag of inline markup.
  std::string beforeTag();

 private:
  bool quoted_ = false;
  bool lastWasSpace_ = false;
  bool pendingSpace_ = false;
  bool started_ = false;
};

// A plain value as Android reads it.
std::string readAndroidText(std::string_view raw);

// The custom attribute that keeps a resource's translatable="false".
inline constexpr std::string_view translatableAttributeKey = "translatable";
// formatted="false": the texts are no format strings; kept so that the
// resource compiler does not read their % signs as substitutions.
inline constexpr std::string_view formattedAttributeKey = "formatted";
// Set to "true" on a key whose text reads as markup but was character data
// in the file (CDATA or escaped), so the export writes it as text again.
inline constexpr std::string_view characterDataAttributeKey = "android_character_data";
// A <string> and a <plurals> may share a name (two resource types): the
// string is then the key "<name> (string)", and this attribute keeps the
// name the export writes it under.
inline constexpr std::string_view resourceNameAttributeKey = "android_resource_name";
std::string androidStringKeyBesidePlurals(std::string_view name);

}  // namespace tavrine
