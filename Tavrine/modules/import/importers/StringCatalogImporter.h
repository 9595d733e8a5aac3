#pragma once
// String catalogs (.xcstrings): every member of "strings" becomes a key with
// the localizations of the project's languages, singular or per plural form.

#include "Tavrine/modules/import/importers/FormatImporter.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {

class StringCatalogImporter : public FormatImporter {
 public:
  explicit StringCatalogImporter(const LanguageProvider& languageProvider = LanguageProviderImpl::shared())
      : languageProvider_(languageProvider) {}

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
  bool needsLanguage() const override { return false; }

 private:
  const LanguageProvider& languageProvider_;
};

}  // namespace tavrine
