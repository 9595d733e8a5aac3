#pragma once
// Android string resources: <string> entries become singular keys,
// <plurals> entries plural keys; other resources are counted and skipped.

#include <string>
#include <string_view>

#include "Tavrine/modules/import/importers/FormatImporter.h"

namespace tavrine {

class AndroidXmlFileImporter : public FormatImporter {
 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

// Android's backslash escapes read back: \' \" \\ \n \t \@ \? and \uXXXX.
std::string decodeAndroidEscapes(std::string_view text);

}  // namespace tavrine
