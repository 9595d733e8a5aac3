/*
 * Writes one .strings table for one language: picks the keys whose table name matches, builds each
 * value and appends a finished file to the caller's list. Entries keep the order of the input
 * keys, and one call covers one table.
 */
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/shared/BlankText.h"

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/import/options/CharacterEscaper.h"

namespace tavrine {

std::string tableNameOf(const TranslationKeyViewModel& key, const std::string& fallback) {
  const auto it = key.customAttributes().find(std::string(TranslationKeyViewModel::tableNameAttributeKey));
  return it == key.customAttributes().end() ? fallback : it->second;
}


void StringsFileGeneratorImpl::generateTable(const std::string& tableName,
                                             const std::vector<TranslationKeyViewModel>& keys,
                                             const ExportFileSpecsViewModel& options, const KnownLanguage& language,
                                             ExportProgress* progress,
                                             std::vector<SerializedExportFile>& results) const {
  const std::string fallback = fallbackTableName(options, "Localizable");
  const std::string_view nl = lineBreak(options.newLine);
  const CharacterEscaperImpl escaper;
  const auto escaping = exportFormatRow(SupportedExportFile::appleStrings).escaping;
  std::string content;
  for (const auto& key : keys) {
    if (tableNameOf(key, fallback) != tableName) continue;
    // Capitalization is applied to the stored text before its placeholders are converted, the
    // order the XLIFF generator's exportText follows too. A key without a value in this language
    // still gets a line, with an empty string.
    std::string value = capitalize(valueText(key, language.localeId), key.capitalizationPreference, language.locale);
    value = convertPlaceholders(std::move(value), options);
    const auto& description = key.description.string;
    if (!isBlank(description)) {
      content += "/* ";
      // A "*/" inside would end the comment early and corrupt the file.
      for (std::size_t i = 0; i < description.size(); ++i) {
        content += description[i];
        if (description[i] == '*' && i + 1 < description.size() && description[i + 1] == '/') content += ' ';
      }
      content += " */";
      content += nl;
    }
    content += '"';
    content += escaper.escape(key.id, escaping);
    content += "\" = \"";
    content += escaper.escape(value, escaping);
    content += "\";";
    content += nl;
  }
  // Every matching key writes at least its quotes, so empty content means that no key belongs to
  // the table; progress then stays where it was.
  if (content.empty()) return;
  if (progress) progress->advance();
  SerializedExportFile file;
  file.targetLanguage = language;
  file.targetFileFormat = SupportedExportFile::appleStrings;
  file.serializedContent = std::move(content);
  file.fileSpecs = options;
  file.targetTableName = tableName;
  results.push_back(std::move(file));
}

}  // namespace tavrine
