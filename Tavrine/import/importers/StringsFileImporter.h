#pragma once
// Apple .strings files: every pair of strings becomes a singular key.

#include "Tavrine/import/importers/FormatImporter.h"

namespace tavrine {

class StringsFileImporter : public FormatImporter {
 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

}  // namespace tavrine
