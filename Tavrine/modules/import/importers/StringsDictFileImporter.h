#pragma once
// Apple .stringsdict files (XML or binary property lists): every entry whose
// format is one plural variable ("%#@count@") becomes a plural key.

#include "Tavrine/modules/import/importers/FormatImporter.h"

namespace tavrine {

class StringsDictFileImporter : public FormatImporter {
 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
  bool catchesExceptions() const override { return false; }
};

}  // namespace tavrine
