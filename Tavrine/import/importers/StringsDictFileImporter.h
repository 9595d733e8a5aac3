#pragma once
// Apple .stringsdict files (XML or binary property lists): every entry whose
// format names a plural variable becomes a plural key. Each form's value is
// the whole text the app shows: the format with the variable's form in its
// place. The format ("Hello %@, %#@count@"), the variable's name and value
// type, and every other variable the format or a form names are kept in the
// key's "stringsdict_entry|~|<locale>" attribute for the generator.

#include <string>
#include <string_view>

#include "Tavrine/import/importers/FormatImporter.h"

namespace tavrine {

class StringsDictFileImporter : public FormatImporter {
 public:
  static std::string entryAttributeKey(std::string_view localeId) { return "stringsdict_entry|~|" + std::string(localeId); }

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
  bool catchesExceptions() const override { return false; }
};

}  // namespace tavrine
