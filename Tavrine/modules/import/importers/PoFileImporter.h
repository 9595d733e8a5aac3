#pragma once
// Gettext PO files: sections cut at every msgid line, each piece pulled out
// by its own expression. Quoted strings are decoded as gettext defines them
// (concatenated, C escapes resolved), so stored texts hold no escapes and a
// round trip through the PO generator gives the same text back.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/modules/import/importers/FormatImporter.h"

namespace tavrine {

struct MsgIdAndStrings {
  std::string messageId;
  std::string messageString;
  std::string pluralMessageId;
  std::vector<std::string> pluralMessages;
  friend bool operator==(const MsgIdAndStrings&, const MsgIdAndStrings&) = default;
};

// Translator comment, extracted comment, reference, flags, context.
using PoComments = std::array<std::string, 5>;

class PoFileImporter : public FormatImporter {
 public:
  static std::optional<MsgIdAndStrings> extractMsgIdAndStrings(const std::string& section, std::size_t pluralCount);
  static PoComments extractComments(const std::string& section);
  static std::string unquotePoLines(const std::string& text);

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
};

}  // namespace tavrine
