// Every format exported and read back by its importer gives the same keys
// and values: one table of cases, one row per format.

#include <gtest/gtest.h>

#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"

namespace tavrine::round_trip_tests {
namespace round_trip_tests {

using namespace tavrine::test;

struct Case {
  std::string id;
  bool plural = false;
  std::vector<std::pair<PluralForm, std::string>> texts;  // German; none: the key has no German value
};

struct Format {
  SupportedExportFile exportFormat;
  SupportedImportFile importFormat;
  const FormatImporter& importer;
  SupportedPlaceholderPattern placeholders;
  SupportedPluralHandling plurals;
  std::string placeholderText;  // a text with placeholders of the style
  // An ICU plural names its argument, so its placeholder comes back labelled.
  std::string pluralPlaceholder = "[%d]";
};

std::vector<Case> cases(const Format& format) {
  const auto& placeholderText = format.placeholderText;
  const auto& n = format.pluralPlaceholder;
  std::vector<Case> out;
  {
    out = {
        {"plain", false, {{PluralForm::one, "Speichern"}}},
        {"placeholders", false, {{PluralForm::one, placeholderText}}},
        {"escapes", false, {{PluralForm::one, "Sag \"hallo\" \\ 'wir' <b>&amp;</b>\nZeile 2\tTab"}}},
        {"reference", false, {{PluralForm::one, "@string/x ?attr"}}},
        {"unicode", false, {{PluralForm::one, "Grüße 日本 🎉"}}},
        {"empty", false, {{PluralForm::one, ""}}},
        {"missing", false, {}},
        {"files", true, {{PluralForm::one, n + " Datei"}, {PluralForm::other, n + " Dateien"}}},
    };
  }
  return out;
}

TranslationKeyViewModel keyOf(const Case& c) {
  std::vector<ValueRow> rows{{"en", PluralForm::one, c.id}};
  if (c.plural) rows.push_back({"en", PluralForm::other, c.id});
  for (const auto& [form, text] : c.texts) rows.push_back({"de", form, text});
  return exportKey(c.id, rows, c.plural);
}

TEST(RoundTrip, EveryFormatGivesBackTheSameKeysAndValues) {
  const StringsFileImporter strings;
  const StringsDictFileImporter stringsDict;
  const StringCatalogImporter catalog;
  const AndroidXmlFileImporter android;
  const CsvAndJsonFileImporter csvAndJson;
  const PoFileImporter po;
  const ResourcesFileImporter resources;
  const XliffFileImporter xliff;
  using P = SupportedPlaceholderPattern;
  using H = SupportedPluralHandling;
  const std::vector<Format> formats{
      {SupportedExportFile::appleStrings, SupportedImportFile::appleStrings, strings, P::iosStyle, H::iosStringsDict, "Hi [%1$@], [%2$d] neu"},
      {SupportedExportFile::xcodeStringCatalog, SupportedImportFile::xcodeStringCatalog, catalog, P::iosStyle, H::xcodeStringCatalog, "Hi [%1$@], [%2$d] neu"},
      {SupportedExportFile::androidXml, SupportedImportFile::androidXmlStrings, android, P::androidStyle, H::android, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::json, SupportedImportFile::json, csvAndJson, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::csv, SupportedImportFile::csv, csvAndJson, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::unrealEnginePo, SupportedImportFile::poFile, po, P::printfStyle, H::po, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::visualStudioResources, SupportedImportFile::resourcesFile, resources, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::visualStudioResources, SupportedImportFile::resourcesFile, resources, P::printfStyle, H::icu, "Hi [%1$s], [%2$d] neu", "[%d:count]"},
      {SupportedExportFile::unityXliff, SupportedImportFile::xliff, xliff, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      // ICU placeholders read from ICU-style files come back as they were.
      {SupportedExportFile::unityXliff, SupportedImportFile::xliff, xliff, P::icuStyle, H::json, "Hi [{0}], [{name}] neu", "[{count, number}]"},
      {SupportedExportFile::visualStudioResources, SupportedImportFile::resourcesFile, resources, P::icuStyle, H::json, "Hi [{0}], [{name}] neu", "[{count, number}]"},
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(std::to_string(toRaw(format.exportFormat)) + " plurals " + std::to_string(static_cast<int>(format.plurals)));
    std::vector<TranslationKeyViewModel> keys;
    for (const auto& c : cases(format)) keys.push_back(keyOf(c));
    auto options = defaultExportOptions(format.exportFormat);
    options.placeHolderPattern = format.placeholders;
    options.pluralHandling = format.plurals;
    options.newLine = NewLine::unixStyle;
    ProjectViewModel project;
    project.id = "p";
    project.name = "Game";
    project.baseLanguage = exportLanguage("en");
    project.additionalLanguages = {exportLanguage("de")};
    MasterFileExporterImpl exporter;
    exporter.configure(project, keys, {exportLanguage("de")}, format.exportFormat, options, {});

    std::vector<ImportFileViewModel> files;
    for (const auto& generated : exporter.generateExportFiles(nullptr)) {
      const bool catalogFile = format.importFormat == SupportedImportFile::xcodeStringCatalog;
      auto file = importFile(generated.dataContent.value_or(generated.serializedContent.value_or("")),
                             generated.associatedExportFile ? SupportedImportFile::appleStringsDict : format.importFormat,
                             catalogFile ? std::nullopt : std::optional<std::string>("de"));
      file.fileSpecs.placeHolderPattern = format.placeholders;
      file.fileSpecs.pluralHandling = format.plurals;
      file.fileSpecs.newLine = NewLine::unixStyle;
      file.fileSpecs.fileVersion = options.fileVersion;
      files.push_back(std::move(file));
    }
    ASSERT_FALSE(files.empty());
    auto context = importContext("en");
    context.additionalLanguages = {language("de")};
    FileImportResult result;
    for (auto& file : files) {
      const auto& importer = file.supportedImportFile == SupportedImportFile::appleStringsDict
                                 ? static_cast<const FormatImporter&>(stringsDict)
                                 : format.importer;
      auto part = importer.importFiles({file}, context);
      for (auto& key : part.convertedKeys) result.convertedKeys.push_back(std::move(key));
    }
    for (const auto& c : cases(format)) {
      SCOPED_TRACE(c.id);
      const auto* key = findKey(result, c.id);
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(key->isPlural, c.plural);
      // No value is written as the empty text (XLIFF leaves the target out,
      // which its importer reads as empty).
      // A catalog writes no localization for an empty or missing value.
      const bool catalog = format.exportFormat == SupportedExportFile::xcodeStringCatalog;
      if (c.texts.empty()) {
        EXPECT_EQ(textOf(*key, "de", "one"), catalog ? "<missing>" : "");
      }
      for (const auto& [form, text] : c.texts) {
        EXPECT_EQ(textOf(*key, "de", std::string(toRaw(form))), catalog && text.empty() ? "<missing>" : text);
      }
    }
  }
}

}  // namespace round_trip_tests
}  // namespace tavrine::round_trip_tests
