/*
 * Checks the string catalogs that StringCatalogFileGeneratorImpl writes and the JSON helpers that
 * encode single entries and plural units. Most tests build keys in memory or import them from a
 * fixture, run them through the local generate helper and then look at the bytes in dataContent,
 * either literally, as parsed JSON or after another import. The base language is fixed to English
 * there, independent of the languages exported. The last two tests call the encoding helpers
 * directly and do not involve the generator.
 */
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "Tavrine/export/catalog/StringCatalogJson.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/generators/StringCatalogFileGenerator.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "platform/json/ParseJson.h"

namespace tavrine::string_catalog_file_generator_tests {
namespace string_catalog_file_generator_tests {

using namespace tavrine::test;

// English is the source language of every catalog made here, even when a test exports only
// Russian, German or Welsh.
ProjectViewModel project() {
  ProjectViewModel p;
  p.id = "p";
  p.baseLanguage = exportLanguage("en");
  return p;
}

// The table set decides how many files come back, one per name, whether or not a key belongs to
// it. A key whose table is not in the set appears in no file.
std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys,
                                           const std::vector<std::string>& locales, std::set<std::string> tables = {"Localizable"},
                                           ExportFileSpecsViewModel options = defaultExportOptions(SupportedExportFile::xcodeStringCatalog),
                                           ExportProgress* progress = nullptr) {
  std::vector<KnownLanguage> languages;
  for (const auto& l : locales) languages.push_back(exportLanguage(l));
  return StringCatalogFileGeneratorImpl().generate(keys, languages, tables, project(), options, progress);
}

TEST(StringCatalogFileGenerator, DocumentLayout) {
  // Russian also has the categories "few" and "many". The key has no values for them, so the
  // expected document shows just "one" and "other".
  auto days = exportKey("days", {{"ru", PluralForm::one, "[%d] день"}, {"ru", PluralForm::other, "[%d] дней"}}, true);
  auto path = exportKey("a/b", {{"ru", PluralForm::one, "x/y"}});
  // This key names its table while the next two rely on the fallback name, which is also
  // "Localizable"; all three must end up in the same document.
  path.mutableCustomAttributes()["table_name"] = "Localizable";
  const auto missing = exportKey("missing", {});
  // The keys are passed in a different order from the expected text: the JSON object sorts its
  // members by name, so "a/b" comes before "days".
  const auto files = generate({path, days, missing}, {"ru"});
  ASSERT_EQ(files.size(), 1u);
  // A catalog holds several languages, so the file carries the project's base language here and
  // not the exported Russian.
  EXPECT_EQ(files[0].targetLanguage, exportLanguage("en"));
  EXPECT_EQ(files[0].targetTableName, "Localizable");
  EXPECT_EQ(files[0].serializedContent, std::string());
  // Only what the key has is written: no empty categories, no empty languages, no
  // field the key did not come with ("extractionState" would say it is not in the code).
  EXPECT_EQ(*files[0].dataContent, R"({
  "sourceLanguage" : "en",
  "strings" : {
    "a\/b" : {
      "localizations" : {
        "ru" : {
          "stringUnit" : {
            "state" : "translated",
            "value" : "x\/y"
          }
        }
      }
    },
    "days" : {
      "localizations" : {
        "ru" : {
          "variations" : {
            "plural" : {
              "one" : {
                "stringUnit" : {
                  "state" : "translated",
                  "value" : "%d день"
                }
              },
              "other" : {
                "stringUnit" : {
                  "state" : "translated",
                  "value" : "%d дней"
                }
              }
            }
          }
        }
      }
    },
    "missing" : {
      "localizations" : {

      }
    }
  },
  "version" : "1.0"
})");
  // A requested table without keys still gives a complete document. Its empty object is written
  // with a blank line between the braces.
  EXPECT_EQ(*generate({}, {"en"})[0].dataContent,
            "{\n  \"sourceLanguage\" : \"en\",\n  \"strings\" : {\n\n  },\n  \"version\" : \"1.0\"\n}");
  // Without languages a singular key keeps an empty entry, a plural key none.
  const auto none = platform::parseJson(*generate({path, days}, {})[0].dataContent);
  EXPECT_TRUE(none["strings"]["a/b"]["localizations"].empty());
  // The plural key is dropped because no language was requested at all. With a language in the
  // list but no values for it, the entry would be written with empty localizations.
  EXPECT_FALSE(none["strings"].contains("days"));
}

TEST(StringCatalogFileGenerator, TablesCapitalizationAndProgress) {
  // Capitalization runs before the placeholder conversion, so "open [%1$s]" has to become "OPEN
  // %1$@" with the placeholder itself intact.
  auto menu = exportKey("open", {{"en", PluralForm::one, "open [%1$s]"}});
  menu.mutableCustomAttributes()["table_name"] = "Menu";
  menu.capitalizationPreference = CapitalizationOption::upperCase;
  const auto plain = exportKey("close", {{"en", PluralForm::one, "Close"}});
  auto options = defaultExportOptions(SupportedExportFile::xcodeStringCatalog);
  // The fallback table is renamed, so "close", which names no table, belongs to "Main" and leaves
  // "Localizable" empty.
  options.defaultTableNameOption = TableNameOption("Main");
  ExportProgress progress;
  const auto files = generate({menu, plain}, {"en"}, {"Menu", "Main", "Localizable"}, options, &progress);
  ASSERT_EQ(files.size(), 3u);
  // Progress advances once per table and not per key: three tables give 3, including the one
  // without keys.
  EXPECT_EQ(progress.completedUnitCount, 3);
  std::map<std::string, nlohmann::json> byTable;
  for (const auto& f : files) byTable[*f.targetTableName] = platform::parseJson(*f.dataContent)["strings"];
  EXPECT_EQ(byTable["Menu"]["open"]["localizations"]["en"]["stringUnit"]["value"], "OPEN %1$@");
  EXPECT_TRUE(byTable["Main"].contains("close"));
  EXPECT_TRUE(byTable["Localizable"].empty());
  // The base language is a localization only when it is exported.
  EXPECT_EQ(platform::parseJson(*generate({plain}, {"de"})[0].dataContent)["sourceLanguage"], "en");
  // The key has English text only. Exporting German keeps its entry but gives it no localization.
  EXPECT_FALSE(platform::parseJson(*generate({plain}, {"de"})[0].dataContent)["strings"]["close"]["localizations"].contains("en"));
  auto broken = plain;
  // The byte C3 opens a two-byte UTF-8 sequence that never ends, so the generator throws instead
  // of writing the value.
  broken.translationValues.begin()->second.phrase = AttributedText(std::string("\xC3"));
  EXPECT_THROW(generate({broken}, {"en"}), ExportError);
}

TEST(StringCatalogFileGenerator, RoundTripsThroughTheImporter) {
  // The English text gathers characters that JSON escapes: quotes, a backslash and a line feed,
  // plus the slash that the catalog writer escapes too. The German value is empty and no catalog
  // entry was kept for it, so the generator leaves German out.
  const auto hello = exportKey("hello", {{"en", PluralForm::one, "Hi [%1$s], \"q\" \\ / ü\n"}, {"de", PluralForm::one, ""}});
  const auto files = exportKey("files", {{"en", PluralForm::one, "[%d] file"}, {"en", PluralForm::other, "[%d] files"},
                                         {"de", PluralForm::one, "[%d] Datei"}, {"de", PluralForm::other, "[%d] Dateien"}},
                               true);
  const auto out = generate({hello, files}, {"en", "de"});
  auto context = importContext("en");
  context.additionalLanguages = {language("de")};
  const auto result = StringCatalogImporter().importFiles(
      {importFile(*out[0].dataContent, SupportedImportFile::xcodeStringCatalog, std::nullopt)}, context);
  ASSERT_NE(findKey(result, "hello"), nullptr);
  // The text does not come back unchanged: "[%1$s]" is exported as "%1$@", and the importer puts
  // brackets around that form.
  EXPECT_EQ(textOf(*findKey(result, "hello"), "en", "one"), "Hi [%1$@], \"q\" \\ / ü\n");
  EXPECT_EQ(textOf(*findKey(result, "hello"), "de", "one"), "<missing>");  // an empty value is no translation
  ASSERT_NE(findKey(result, "files"), nullptr);
  // The catalog has no flag for plural keys; the plural variations alone must bring this back.
  EXPECT_TRUE(findKey(result, "files")->isPlural);
  EXPECT_EQ(textOf(*findKey(result, "files"), "de", "other"), "[%d] Dateien");
}

// Serves both directions of the stored-output test: it loads the fixtures and reads the generated
// catalogs, with the same languages each time, so that the two results can be compared.
FileImportResult importedCatalog(const std::string& contents) {
  auto context = importContext("en");
  context.additionalLanguages = {language("de")};
  return StringCatalogImporter().importFiles({importFile(contents, SupportedImportFile::xcodeStringCatalog, std::nullopt)},
                                             context);
}

// Reduces keys to their texts, indexed by key and value id. Order, descriptions and custom
// attributes drop out of the comparison, and a repeated pair of ids would keep the later text.
std::map<std::string, std::string> valuesOf(const std::vector<TranslationKeyViewModel>& keys) {
  std::map<std::string, std::string> values;
  for (const auto& key : keys) {
    for (const auto& [id, value] : key.translationValues) values[key.id + " " + std::string(id)] = value.phrase.string;
  }
  return values;
}

// Each row's keys as an English and German catalog, compared byte for byte
// with the stored file (TAVRINE_UPDATE_EXPECTED=1 rewrites them); a row read
// from a fixture reads back with the values it was read with.
TEST(StringCatalogFileGenerator, StoredOutputs) {
  const auto hello = exportKey("hello", {{"en", PluralForm::one, "Hi [%1$s]"}, {"de", PluralForm::one, "Hallo [%1$s]"}});
  const auto files = exportKey("files", {{"en", PluralForm::one, "[%d] file"}, {"en", PluralForm::other, "[%d] files"},
                                         {"de", PluralForm::one, "[%d] Datei"}, {"de", PluralForm::other, "[%d] Dateien"}},
                               true);
  // German has no value here, so the stored layout must show this key with an English localization
  // alone.
  const auto onlyEnglish = exportKey("only_english", {{"en", PluralForm::one, "English"}});
  const struct {
    std::string name;
    std::vector<TranslationKeyViewModel> keys;
    bool readBack;
  } rows[] = {
      {"layout", {hello, files, onlyEnglish}, false},
      {"devices-without-other", importedCatalog(importFixture("xcstrings/devices-without-other.xcstrings")).convertedKeys, true},
      {"empty-translated", importedCatalog(importFixture("xcstrings/empty-translated.xcstrings")).convertedKeys, true},
      {"not-translated", importedCatalog(importFixture("xcstrings/not-translated.xcstrings")).convertedKeys, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The languages match those of importedCatalog. The generator writes localizations for
    // requested languages only, so dropping one here would lose its values before the read-back.
    const auto out = generate(row.keys, {"en", "de"});
    ASSERT_EQ(out.size(), 1u);
    expectMatchesStoredFile("Tavrine/export/testdata/xcstrings/" + row.name + ".xcstrings", *out[0].dataContent);
    if (row.readBack) {
      EXPECT_EQ(valuesOf(importedCatalog(*out[0].dataContent).convertedKeys), valuesOf(row.keys));
    }
  }
}

// A Welsh PO file whose msgstr[3] serves 8 and 11 alone: the catalog shows
// for 0 (`zero`, absent, so `other`) what gettext shows, msgstr[2], and the
// form for 8 and 11 under no category.
TEST(StringCatalogFileGenerator, WelshFourFormPoFileKeepsItsGeneralFormForZero) {
  auto file = importFile(importFixture("po/cy-four-forms.po"), SupportedImportFile::poFile, "cy");
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  const auto keys = PoFileImporter().importFiles({file}, importContext("en")).convertedKeys;
  ASSERT_EQ(keys.size(), 1u);
  const auto out = generate(keys, {"cy"});
  ASSERT_EQ(out.size(), 1u);
  const auto catalog = platform::parseJson(*out[0].dataContent);
  std::map<std::string, std::string> forms;
  // Every category found is collected, so the exact comparison below also fails on an unexpected
  // "zero", "few" or "many".
  for (const auto& [form, unit] : catalog["strings"]["%d file"]["localizations"]["cy"]["variations"]["plural"].items()) {
    forms[form] = unit["stringUnit"]["value"].get<std::string>();
  }
  EXPECT_EQ(forms, (std::map<std::string, std::string>{{"one", "un ffeil"}, {"two", "dwy ffeil"}, {"other", "%d ffeil"}}));
}

// The entry a key keeps from its catalog comes with the key from any member:
// one nested a hundred thousand deep is written as if the key had none.
TEST(StringCatalogFileGenerator, AKeptEntryNestedTooDeepIsLeftOut) {
  // The unmodified key is the control: its output is the expected result for the copy that carries
  // the deep entry.
  const auto key = exportKey("hello", {{"en", PluralForm::one, "Hi"}});
  auto kept = key;
  // The brackets and braces balance, so depth is the reason this text is refused. The generator
  // then treats the key as having no stored entry.
  kept.mutableCustomAttributes()[std::string(StringCatalogImporter::entryAttributeKey)] =
      R"({"entry":{"comment":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}}";
  const auto out = generate({kept}, {"en"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(*out[0].dataContent, *generate({key}, {"en"})[0].dataContent);
}

TEST(StringCatalogSingularLocalizations, KeyedCodingKeepsWhatTheModelDoesNotKnow) {
  const auto previous = platform::parseJson(R"({
    "comment" : "Shown on the button",
    "shouldTranslate" : true,
    "localizations" : {
      "en" : { "stringUnit" : { "state" : "new", "value" : "Old", "x" : 1 } },
      "fr" : { "stringUnit" : { "state" : "translated", "value" : "Vieux" } },
      "de" : { "variations" : { "plural" : { } } }
    }
  })");
  // An entry without "extractionState" is read, not dropped.
  auto entry = decodeSingularLocalizations(platform::parseJson(R"({"localizations" : {}})"));
  // A missing "extractionState" decodes to an empty string, whereas missing "localizations" is an
  // error, as the list of bad inputs further down shows.
  EXPECT_EQ(entry.extractionState, "");
  entry = SCSingularLocalizations{"manual", {{"en", {{"translated", "New"}}}, {"de", {{"translated", "Neu"}}}}};
  // Passing the previous JSON makes this a merge: the entry's own fields are laid over it, and the
  // rest of the old object remains.
  const auto updated = encodeSingularLocalizations(entry, &previous);
  EXPECT_EQ(updated["comment"], "Shown on the button");
  EXPECT_EQ(updated["shouldTranslate"], true);
  EXPECT_EQ(updated["extractionState"], "manual");
  // The merge reaches into the unit itself: state and value are replaced while the unknown "x"
  // stays.
  EXPECT_EQ(updated["localizations"]["en"]["stringUnit"],
            platform::parseJson(R"({"state" : "translated", "value" : "New", "x" : 1})"));
  // French is in the previous JSON but not in the entry. Leaving a language out does not delete
  // it.
  EXPECT_EQ(updated["localizations"]["fr"]["stringUnit"]["value"], "Vieux");
  // German changes from plural variations to a single string unit, so the old variations must go
  // and not stand beside it.
  EXPECT_FALSE(updated["localizations"]["de"].contains("variations"));
  // Decoding the merged object gives the union of both sources: English and German from the entry,
  // French from the previous JSON.
  EXPECT_TRUE(equal(decodeSingularLocalizations(updated),
                    SCSingularLocalizations{"manual", {{"en", {{"translated", "New"}}}, {"de", {{"translated", "Neu"}}},
                                                       {"fr", {{"translated", "Vieux"}}}}}));
  const auto plain = encodeSingularLocalizations(entry);
  // Without previous JSON just "extractionState" and "localizations" are written.
  EXPECT_EQ(plain.size(), 2u);
  const auto plainText = serializeCatalog(plain);
  // This has to come first: if "localizations" were absent, find would return npos, the largest
  // value, and the order check below would pass for nothing.
  ASSERT_NE(plainText.find("localizations"), std::string::npos) << plainText;
  EXPECT_LT(plainText.find("extractionState"), plainText.find("localizations")) << plainText;

  // In turn: no "localizations", a number as "extractionState", an array in place of the
  // localizations object, and a string unit without "value".
  for (const char* bad : {R"({"extractionState" : "manual"})", R"({"extractionState" : 1, "localizations" : {}})",
                          R"({"localizations" : []})", R"({"localizations" : {"en" : {"stringUnit" : {"state" : "x"}}}})"}) {
    EXPECT_THROW(decodeSingularLocalizations(platform::parseJson(bad)), DecodingError) << bad;
  }
  SCSingularLocalizations a{"manual", {}}, b{"manual", {}};
  // The two are filled in opposite order. Equality and hash must not depend on it, and equal
  // values need equal hashes to work in hashed containers.
  a.localizations["en"] = {{"t", "1"}};
  a.localizations["de"] = {{"t", "2"}};
  b.localizations["de"] = {{"t", "2"}};
  b.localizations["en"] = {{"t", "1"}};
  EXPECT_TRUE(equal(a, b));
  EXPECT_EQ(hashValue(a), hashValue(b));
}

TEST(StringCatalogPluralUnitsTest, EveryCategoryBecomesAStringUnitAndOthersStay) {
  std::map<std::string, SCTranslationContainer> plural;
  for (const char* category : {"zero", "one", "two", "few", "many", "other"})
    plural[category].stringUnit = {"translated", std::string(category) == "few" ? "" : category};
  // "other" starts as a plain string to show that it is replaced, and "kept" is no plural
  // category, so it has to survive.
  nlohmann::json result = {{"other", "stale"}, {"kept", 1}};
  addPluralFormStringUnits(plural, result);
  // Six categories plus "kept" make seven; "other" was already there and is overwritten, not
  // added.
  EXPECT_EQ(result.size(), 7u);
  EXPECT_EQ(result["kept"], 1);
  EXPECT_EQ(result["other"], platform::parseJson(R"({"stringUnit": {"state": "translated", "value": "other"}})"));
  // An empty text still gets its unit at this level. Leaving out empty forms is done by the
  // generator, not by this helper.
  EXPECT_EQ(result["few"]["stringUnit"]["value"], "");

  nlohmann::json none = nlohmann::json::object();
  addPluralFormStringUnits({}, none);
  // With no categories the object stays empty; no placeholder units are made up.
  EXPECT_TRUE(none.empty());
}

}  // namespace string_catalog_file_generator_tests
}  // namespace tavrine::string_catalog_file_generator_tests
