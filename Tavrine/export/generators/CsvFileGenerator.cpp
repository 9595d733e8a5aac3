/*
 * Builds one CSV text per language, a row for each key, and returns a copy of it for each table
 * name. A value is chosen, capitalized if singular, converted and then quoted, in that order.
 * Files come out grouped by language, and without languages or tables the result is empty.
 */
#include "Tavrine/export/generators/CsvFileGenerator.h"

#include "Tavrine/export/generators/PluralEncoding.h"

namespace tavrine {

namespace {

std::string doubledQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A quote inside a quoted CSV cell is written twice: 'k"1' becomes 'k""1'.
    if (c == '"') out += '"';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<SerializedExportFile> CsvFileGeneratorImpl::generate(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const std::vector<KnownLanguage>& languages,
                                                                 const std::set<std::string>& tableNames,
                                                                 const ExportFileSpecsViewModel& options,
                                                                 ExportProgress* progress) const {
  std::vector<SerializedExportFile> results;
  const std::string d = options.delimiterOption.isNotApplicable() ? std::string(",") : options.delimiterOption.text();
  const std::string& q = options.optionalEscapeCharacter.rawValue();
  const std::string nl(lineBreak(options.newLine));
  for (const auto& language : languages) {
    // Every table gets the same rows.
    std::string content;
    // A count above zero writes one header row, however large it is.
    if (options.headerRowOption.count > 0) content += q + "key" + q + d + q + language.localeId + q + nl;
    for (const auto& key : keys) {
      std::string value = key.isPlural ? pluralCellText(*this, key, language, options)
                                       : capitalize(singularText(key, language), key.capitalizationPreference,
                                                    language.locale);
      // Must follow capitalize, which knows placeholders by their brackets: upper-casing a bare
      // '%d' would give '%D'.
      value = convertPlaceholders(std::move(value), options);
      content += q + doubledQuotes(key.id) + q + d + q + doubledQuotes(value) + q + nl;
    }
    for (const auto& table : tableNames) {
      // Counts finished files, not keys; progress may be null.
      if (progress) progress->advance();
      SerializedExportFile file;
      file.targetLanguage = language;
      file.targetFileFormat = SupportedExportFile::csv;
      file.serializedContent = content;
      file.fileSpecs = options;
      file.targetTableName = table;
      results.push_back(std::move(file));
    }
  }
  return results;
}

}  // namespace tavrine
