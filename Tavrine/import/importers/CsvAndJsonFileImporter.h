#pragma once
// CSV, XLSX and JSON files: name and value pairs (first and second column,
// first and second stored cell, member name and value) made into keys. A
// CSV whose first row names its columns as a string table does (Key, Id,
// Shared Comments, "English(en)", "German(de)" ...) holds one key a row with
// a value for each language column.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/import/formats/CsvReader.h"
#include "Tavrine/import/importers/FormatImporter.h"

namespace tavrine {

class CsvAndJsonFileImporter : public FormatImporter {
 public:
  static CsvReaderConfiguration makeCsvReaderConfiguration(const ImportFileViewModel& file);
  // A JSON plural key read from members with plural suffixes ("count_one",
  // "count_other") carries the suffixes' joiner here; the export writes it back so.
  static constexpr std::string_view pluralSuffixesAttributeKey = "json_plural_suffixes";

  // The columns a string table's first row names; none when it names no
  // "Key" column and no language column ("Name(code)").
  struct StringTableColumns {
    struct Language {
      std::size_t column = 0;
      std::string name;                       // as the header has it
      std::optional<KnownLanguage> language;  // the project's language of its code, if any
    };
    std::size_t key = 0;
    std::vector<Language> languages;
  };
  static std::optional<StringTableColumns> stringTableColumns(const std::vector<std::vector<std::string>>& rows,
                                                              const ImportContext& context);

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;

 private:
  void parseCsvFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                    std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const;
  void parseStringTable(ImportFileViewModel file, const StringTableColumns& table,
                        const std::vector<std::vector<std::string>>& rows, const ImportContext& context,
                        std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const;
  void parseXlsxFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                     std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const;
  void parseJsonFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                     std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const;
};

}  // namespace tavrine
