/*
 * Finds the languages that string catalogs and CSV string tables hold but the current project
 * lacks, and saves a project extended by such languages. Both methods ask current_ for the project
 * anew, and nothing missingLanguages finds is kept, so the caller hands the languages back to
 * addLanguages. Without a project the first returns an empty list and the second delivers false
 * without calling save_.
 */
#include "Tavrine/modules/import/adapters/ImportLanguageOffer.h"

#include <algorithm>

#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"

namespace tavrine {

std::vector<KnownLanguage> CurrentProjectLanguageOffer::missingLanguages(const std::vector<ImportFileViewModel>& files) const {
  std::vector<KnownLanguage> missing;
  const auto project = current_ ? current_() : std::nullopt;
  if (!project) return missing;
  std::vector<KnownLanguage> languages = project->additionalLanguages;
  // The base language counts as present too, so it is not offered as missing.
  languages.insert(languages.begin(), project->baseLanguage);
  const auto add = [&](KnownLanguage language) {
    // Keeps the order of first sight and lists a language that several files share once.
    if (std::find(missing.begin(), missing.end(), language) == missing.end()) missing.push_back(std::move(language));
  };
  ImportContext context;
  context.baseLanguage = project->baseLanguage;
  context.additionalLanguages = project->additionalLanguages;
  for (const auto& file : files) {
    if (file.supportedImportFile == SupportedImportFile::xcodeStringCatalog) {
      for (auto& language : StringCatalogImporter::languagesNotInProject(file.fileContents, languages)) add(std::move(language));
    } else if (file.supportedImportFile == SupportedImportFile::csv) {
      // A string table's language columns: only its first row is read.
      const auto firstLine = file.fileContents.substr(0, file.fileContents.find('\n'));
      auto configuration = CsvAndJsonFileImporter::makeCsvReaderConfiguration(file);
      // The one line read is the header itself, so it has to come back as a row.
      configuration.hasHeader = false;
      configuration.rowDelimiter = "\n";
      const auto read = readCsv(firstLine, configuration);
      const auto table = CsvAndJsonFileImporter::stringTableColumns(read.rows, context);
      if (!table) continue;
      for (const auto& column : table->languages) {
        if (column.language) continue;
        const auto open = column.name.rfind('(');
        // Takes the code between the last parenthesis and the closing one: "German (de-AT)" has 14
        // characters and the parenthesis at 7, so 5 characters from position 8 give "de-AT", which
        // becomes "de_AT" for the lookup.
        std::string code = column.name.substr(open + 1, column.name.size() - open - 2);
        std::replace(code.begin(), code.end(), '-', '_');
        if (auto known = LanguageProviderImpl::shared().knownLanguage(code)) add(std::move(*known));
      }
    }
  }
  return missing;
}

platform::rx::Single<bool> CurrentProjectLanguageOffer::addLanguages(const std::vector<KnownLanguage>& languages) {
  auto project = current_ ? current_() : std::nullopt;
  if (!project) return platform::rx::Single<bool>::just(false);
  for (const auto& language : languages) {
    // Checked against the growing list, so a language given twice is added once.
    if (std::find(project->additionalLanguages.begin(), project->additionalLanguages.end(), language) ==
        project->additionalLanguages.end()) {
      project->additionalLanguages.push_back(language);
    }
  }
  // The project edited here is a copy; the change takes effect only through save_.
  return save_(*project);
}

}  // namespace tavrine
