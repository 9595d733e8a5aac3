#pragma once
// Gettext PO files, read line by line over the UTF-8 bytes as gettext reads
// them: comments, context, msgid, msgid_plural and the translations of each
// entry. Quoted strings are decoded as gettext defines them (adjacent
// literals concatenated, C escapes resolved), so stored texts hold no
// escapes and a round trip through the PO generator gives the same text.
// Plural translations go to the categories the file's own Plural-Forms
// formula gives them.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/modules/import/importers/FormatImporter.h"

namespace tavrine {

class PoFileImporter : public FormatImporter {
 public:
  // The text of a run of quoted lines, one per line, without the quotes.
  static std::string unquotePoLines(const std::string& text);

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

}  // namespace tavrine
