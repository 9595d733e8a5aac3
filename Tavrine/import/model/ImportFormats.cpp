/*
 * Answers questions about an import format from its row in the format table. A format without a
 * row gets a fixed fallback, so callers can pass any format, unsupported included, without
 * checking first.
 */
#include "Tavrine/import/model/ImportFormats.h"

#include "Tavrine/import/importers/ImportFormatTable.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(SupportedImportFile format) {
  if (const auto* row = importFormatRow(format)) return std::string(row->name);
  // Only the fallback goes through localisation; a row's name is returned as the table has it.
  return platform::strings::localized("common_unknown");
}

std::string description(SupportedImportFile format) {
  if (const auto* row = importFormatRow(format)) return std::string(row->description);
  return platform::strings::localized("not_supported");
}

std::string_view iconName(SupportedImportFile format) {
  if (const auto* row = importFormatRow(format)) return row->iconName;
  return "icon_file_unknown";
}

std::optional<std::string> helpArticleUrl(SupportedImportFile format, std::string_view supportSite) {
  const auto* row = importFormatRow(format);
  if (!row || row->helpArticle.empty()) return std::nullopt;
  // An article of another site is named by its whole address.
  if (row->helpArticle.starts_with("https://")) return std::string(row->helpArticle);
  return std::string(supportSite) + std::string(row->helpArticle);
}

ImportFileSpecs defaultFileSpecs(SupportedImportFile format) {
  if (const auto* row = importFormatRow(format)) return row->defaultSpecs;
  ImportFileSpecs s;
  // Differs from the struct's own default, noPattern, and matches what
  // ImportFileViewModel::empty() sets.
  s.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  s.newLine = NewLine::unixStyle;
  return s;
}

NewLine defaultNewLine(SupportedImportFile format) { return defaultFileSpecs(format).newLine; }

bool namesItsLanguages(SupportedImportFile format) {
  const auto* row = importFormatRow(format);
  return row && row->namesItsLanguages;
}

const std::vector<SupportedImportFile>& importableFormats() {
  static const std::vector<SupportedImportFile> formats = [] {
    std::vector<SupportedImportFile> out;
    for (const auto format : allCases<SupportedImportFile>()) {
      // Having a row is what makes a format importable, and the enum's order becomes the list's
      // order.
      if (importFormatRow(format)) out.push_back(format);
    }
    return out;
  }();
  return formats;
}

}  // namespace tavrine
