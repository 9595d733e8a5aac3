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
#include <string_view>
#include <vector>

#include "Tavrine/import/importers/FormatImporter.h"

namespace tavrine {

// The "#|" texts of an entry (what a fuzzy translation was made from), kept
// on its key and written back by the PO export.
inline constexpr std::string_view previousContextAttributeKey = "previous_msgctxt";
inline constexpr std::string_view previousIdAttributeKey = "previous_msgid";
inline constexpr std::string_view previousPluralIdAttributeKey = "previous_msgid_plural";
// The translator's "# " comment of an entry, which its description ends with:
// the export writes it back as that kind of comment, the rest as "#.".
inline constexpr std::string_view translatorCommentAttributeKey = "translator_comment";

class PoFileImporter : public FormatImporter {
 public:
  // The text of a run of quoted lines, one per line, without the quotes.
  static std::string unquotePoLines(const std::string& text);

  // The key name of an entry with a context: "context::msgid". The context
  // stays in its attribute too, and the PO export takes it off the name.
  static constexpr std::string_view kContextSeparator = "::";
  // The attribute that keeps a file's Plural-Forms formula on its plural keys
  // of that language, where the formula's forms are not the language's categories.
  static std::string pluralFormsAttribute(std::string_view localeId);
  // The attribute that keeps the text of a msgstr index of that formula which
  // no category of the language may show (Welsh msgstr[3], for 8 and 11).
  static std::string pluralIndexAttribute(std::string_view localeId, std::size_t index);
  static std::string poKeyName(std::string_view messageContext, std::string_view messageId);
  // The msgid of a key named by poKeyName; any other name as it is.
  static std::string messageIdOf(std::string_view keyName, std::string_view messageContext);

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

}  // namespace tavrine
