#pragma once
// Visual Studio .resx and .resw files of version 2.0: every <data> entry
// becomes a key, its <value> the text and its <comment> the description.

#include <optional>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/import/importers/ParsedTranslationData.h"

namespace pugi {
class xml_node;
}

namespace tavrine {

class ResourcesFileImporter : public FormatImporter {
 public:
  static std::optional<ParsedTranslationData> parseDataElement(const pugi::xml_node& data,
                                                               SupportedFileVersion version);

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

}  // namespace tavrine
