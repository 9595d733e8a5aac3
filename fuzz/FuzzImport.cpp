/*
 * Turns one fuzzer input into one import. importOnce wraps the bytes in a file model, derives the
 * reading options from the last byte and hands the file to the importer that importerFor picked.
 * The importer, the languages and the context are built on the first call and shared by all later
 * ones, so a process must keep to one format.
 */
#include "fuzz/FuzzImport.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine::fuzz {

namespace {

// Spreadsheet, CSV and JSON files share one importer. A format without one gives null, which
// importOnce does not test for, so a new target needs its case here first.
std::unique_ptr<FormatImporter> importerFor(SupportedImportFile format) {
  switch (format) {
    case SupportedImportFile::appleStrings: return std::make_unique<StringsFileImporter>();
    case SupportedImportFile::appleStringsDict: return std::make_unique<StringsDictFileImporter>();
    case SupportedImportFile::xliff: return std::make_unique<XliffFileImporter>();
    case SupportedImportFile::xcodeStringCatalog: return std::make_unique<StringCatalogImporter>();
    case SupportedImportFile::androidXmlStrings: return std::make_unique<AndroidXmlFileImporter>();
    case SupportedImportFile::resourcesFile: return std::make_unique<ResourcesFileImporter>();
    case SupportedImportFile::poFile: return std::make_unique<PoFileImporter>();
    case SupportedImportFile::csv:
    case SupportedImportFile::excel:
    case SupportedImportFile::json: return std::make_unique<CsvAndJsonFileImporter>();
    default: return nullptr;
  }
}

}  // namespace

int importOnce(SupportedImportFile format, const std::uint8_t* data, std::size_t size) {
  static const auto importer = importerFor(format);
  static const auto languages = LanguageProviderImpl::shared().allKnownLanguages();
  static const ImportContext context{"project", "org", languages.at("en"), "user", {languages.at("de")}};
  // The importers print a line for every entry they skip.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;

  ImportFileViewModel file;
  file.id = "fuzz";
  file.fileName = "fuzz";
  // The length is passed along, so zero bytes inside the input stay part of the file.
  file.fileContents.assign(reinterpret_cast<const char*>(data), size);
  file.supportedImportFile = format;
  file.selectedLanguage = languages.at("de");
  // The last byte also remains in the file's contents. An empty input uses 0, which picks the
  // first pattern and no plural handling.
  const std::uint8_t knob = size > 0 ? data[size - 1] : 0;
  const auto patterns = allCases<SupportedPlaceholderPattern>();
  using P = SupportedPluralHandling;
  static constexpr P plurals[] = {P::none, P::json, P::icu, P::po, P::android, P::iosStrings};
  file.fileSpecs.placeHolderPattern = patterns[knob % patterns.size()];
  // Remainder and quotient let one byte choose both options independently. If there were 4
  // patterns, a byte of 13 would pick pattern 1 and, as 13 / 4 is 3, P::po.
  file.fileSpecs.pluralHandling = plurals[(knob / patterns.size()) % std::size(plurals)];
  file.fileSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(knob & 1);
  // A bad file is a rejected row, never an exception, an abort or a hang.
  importer->importFiles({file}, context);
  return 0;
}

}  // namespace tavrine::fuzz
