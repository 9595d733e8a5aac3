#pragma once
// CSV, XLSX and JSON files: name and value pairs (first and second column,
// first and second stored cell, member name and value) made into keys.

#include "Tavrine/modules/import/formats/CsvReader.h"
#include "Tavrine/modules/import/importers/FormatImporter.h"

namespace tavrine {

class CsvAndJsonFileImporter : public FormatImporter {
 public:
  static CsvReaderConfiguration makeCsvReaderConfiguration(const ImportFileViewModel& file);

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;

 private:
  void parseCsvFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                    std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const;
  void parseXlsxFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                     std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const;
  void parseJsonFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                     std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const;
};

}  // namespace tavrine
