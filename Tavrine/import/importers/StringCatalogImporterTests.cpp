#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace string_catalog_importer_tests {

using namespace tavrine::test;

FileImportResult importCatalog(const std::string& contents, const std::string& table = "") {
  auto context = importContext("en");
  context.additionalLanguages = {language("de"), language("pt_BR")};
  auto file = importFile(contents, SupportedImportFile::xcodeStringCatalog, std::nullopt);
  file.fileSpecs.tableNameOption = TableNameOption(table);
  return StringCatalogImporter().importFiles({file}, context);
}

TEST(StringCatalogImporter, SingularAndPluralEntriesOfTheProjectLanguages) {
  const auto result = importCatalog(importFixture("xcstrings/Localizable.xcstrings"));
  ASSERT_EQ(result.convertedKeys.size(), 4u);
  // ja is not a project language and xx-YY no language: their texts are left out, and said so.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(4, 2));
  EXPECT_EQ(result.importedFiles[0].status.skippedEntries,
            (std::vector<std::string>{"ja: 1 localization left out, the project has no such language",
                                      "xx-YY: 1 localization left out, the project has no such language"}));
  const auto* greeting = findKey(result, "greeting");
  EXPECT_EQ(greeting->translationValues.size(), 2u);  // ja is not a project language, xx_YY unknown
  EXPECT_EQ(textOf(*greeting, "en", "one"), "Hello [%@], [%lu] new");
  EXPECT_EQ(greeting->basePhrase.string, "Hello [%@], [%lu] new");
  EXPECT_FALSE(greeting->isPlural);
  const auto* files = findKey(result, "files");
  EXPECT_TRUE(files->isPlural);
  EXPECT_EQ(textOf(*files, "en", "one"), "%lld file");
  EXPECT_EQ(textOf(*files, "en", "few"), "<missing>");
  EXPECT_EQ(textOf(*files, "pt_BR", "other"), "%lld arquivos");
  EXPECT_EQ(files->basePhrase.string, "%lld file");
  // Plain in one language, plural in another: plural, each language with what it has.
  const auto* mixed = findKey(result, "mixed");
  EXPECT_TRUE(mixed->isPlural);
  EXPECT_EQ(textOf(*mixed, "en", "other"), "Singular");
  EXPECT_EQ(textOf(*mixed, "de", "other"), "ignored");
  // Without a source localization the key's name is its source text.
  const auto* empty = findKey(result, "empty");
  EXPECT_EQ(empty->translationValues.size(), 1u);
  EXPECT_EQ(textOf(*empty, "en", "one"), "empty");
  EXPECT_TRUE(greeting->customAttributes().empty());
}

// Codes name project languages by BCP 47, script and region included; a
// code the file also names exactly keeps its own language.
// A key without a source localization shows its own name in the source
// language, unless it is not to be translated: then it has no value there.
TEST(StringCatalogImporter, AKeyNotToBeTranslatedGetsNoSourceTextOfItsName) {
  const auto result = importCatalog(importFixture("xcstrings/not-translated.xcstrings"));
  ASSERT_EQ(result.convertedKeys.size(), 2u);
  EXPECT_EQ(textOf(*findKey(result, "Hello"), "en", "one"), "Hello");
  EXPECT_EQ(textOf(*findKey(result, "Hello"), "de", "one"), "Hallo");
  const auto* brand = findKey(result, "Tavrine");
  ASSERT_NE(brand, nullptr);
  EXPECT_TRUE(brand->translationValues.empty());
  EXPECT_EQ(brand->basePhrase.string, "");
}

TEST(StringCatalogImporter, LanguageCodesMatchByLikelySubtags) {
  const struct {
    std::string code;
    std::vector<std::string> project;
    std::string expected;  // locale id, or empty when left out
  } rows[] = {
      {"zh-HK", {"zh_Hant_HK", "zh_Hans"}, "zh_Hant_HK"},
      {"zh-TW", {"zh_Hant"}, "zh_Hant"},
      {"zh-Hant-HK", {"zh_Hant_HK"}, "zh_Hant_HK"},
      {"zh-HK", {"zh_Hans"}, ""},
      {"pt-PT", {"pt_BR"}, ""},
      {"de-DE", {"de"}, "de"},
      {"sr-Latn", {"sr"}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    auto context = importContext("en");
    for (const auto& id : row.project) context.additionalLanguages.push_back(language(id));
    const auto file = importFile(R"({"sourceLanguage":"en","strings":{"k":{"localizations":{")" + row.code +
                                     R"(":{"stringUnit":{"state":"translated","value":"x"}}}}}})",
                                 SupportedImportFile::xcodeStringCatalog, std::nullopt);
    const auto result = StringCatalogImporter().importFiles({file}, context);
    const auto& key = result.convertedKeys.at(0);
    std::string found;
    for (const auto& [id, value] : key.translationValues) {
      if (value.localeId != "en") found = value.localeId;
    }
    EXPECT_EQ(found, row.expected);
    EXPECT_EQ(result.importedFiles[0].status.kind, row.expected.empty() ? ImportFileStatus::Kind::partiallyImported
                                                                        : ImportFileStatus::Kind::fullyImported);
  }
  // "en-US" beside the file's own "en" does not overwrite it.
  const auto both = importCatalog(R"({"sourceLanguage":"en","strings":{"k":{"localizations":{)"
                                  R"("en":{"stringUnit":{"state":"translated","value":"color"}},)"
                                  R"("en-US":{"stringUnit":{"state":"translated","value":"colour"}}}}}})");
  EXPECT_EQ(textOf(both.convertedKeys.at(0), "en", "one"), "color");
}

// Shapes of real catalogs, each a small fixture: every value read, as
// "key locale form variant" and its text, and the notes of the result.
TEST(StringCatalogImporter, RealFileShapes) {
  const struct {
    std::string fixture;
    std::map<std::string, std::string> values;
    std::vector<std::string> notes;
  } rows[] = {
      // Device variations without "other": the iPhone text is the plain value,
      // else the first device by name; every device stays a variant.
      {"xcstrings/devices-without-other.xcstrings",
       {{"device_name de one ", "iPhone"},
        {"device_name de one device:applevision", "Apple Vision"},
        {"device_name de one device:ipad", "iPad"},
        {"device_name de one device:mac", "Mac"},
        {"device_name en one ", "device_name"},
        {"watch_only de one ", "Fernseher"},
        {"watch_only de one device:applewatch", "Uhr"},
        {"watch_only en one ", "watch_only"}},
       {"\"device_name\": device variations without \"other\"; its plain value is the \"iphone\" text, and every "
        "device's text is kept",
        "\"watch_only\": device variations without \"other\"; its plain value is the \"appletv\" text, and every "
        "device's text is kept"}},
      // An empty translated text is a value, not the key's name.
      {"xcstrings/empty-translated.xcstrings", {{"spacer de one ", "Abstand"}, {"spacer en one ", ""}}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture);
    const auto result = importCatalog(importFixture(row.fixture));
    std::map<std::string, std::string> values;
    for (const auto& key : result.convertedKeys) {
      for (const auto& [id, value] : key.translationValues) {
        values[key.id + " " + value.localeId.str() + " " + std::string(toRaw(value.pluralForm)) + " " + value.variant.str()] =
            value.phrase.string;
      }
    }
    EXPECT_EQ(values, row.values);
    EXPECT_EQ(result.importedFiles.at(0).status.skippedEntries, row.notes);
  }
}

TEST(StringCatalogImporter, TableNameAndRejections) {
  const auto tabled = importCatalog(R"({"strings":{"a":{}}})", "Settings");
  EXPECT_EQ(tabled.convertedKeys.at(0).customAttributes().at("table_name"), "Settings");
  EXPECT_TRUE(importCatalog(R"({"strings":{"a":{}}})", "Localizable").convertedKeys.at(0).customAttributes().empty());
  EXPECT_EQ(importCatalog(R"({"strings":{}})").importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys));
  for (const auto* bad : {"[]", "{", R"({"strings":[]})", R"({"version":"1.0"})"}) {
    EXPECT_EQ(importCatalog(bad).importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidJson))
        << bad;
  }
}

// The file is read entry by entry: names with escapes, a name given twice
// (its last entry counts), a member after "strings", a byte order mark.
TEST(StringCatalogImporter, EntriesReadOneAtATimeAsTheWholeDocumentReadsThem) {
  const auto result = importCatalog(
      "\xEF\xBB\xBF" R"({"strings":{"b\u00e4r":{"comment":"Tier","localizations":{"de":{"stringUnit":)"
      R"({"state":"translated","value":"B\u00e4r"}}}},"a":{"localizations":{"de":{"stringUnit":)"
      R"({"state":"translated","value":"first"}}}},"a":{"localizations":{"de":{"stringUnit":)"
      R"({"state":"translated","value":"last"}}}}},"version":"1.1","sourceLanguage":"de"})");
  ASSERT_EQ(result.convertedKeys.size(), 2u);
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(2));
  EXPECT_EQ(result.convertedKeys[0].id, "a");
  EXPECT_EQ(textOf(result.convertedKeys[0], "de", "one"), "last");
  const auto& bear = result.convertedKeys[1];
  EXPECT_EQ(bear.id, "b\xC3\xA4r");
  EXPECT_EQ(textOf(bear, "de", "one"), "B\xC3\xA4r");
  EXPECT_EQ(bear.customAttributes().at("string_catalog_version"), "1.1");
  // The comment and the localization read are kept for the export, as the file has them.
  const auto shape = platform::parseJson(bear.customAttributes().at(std::string(StringCatalogImporter::entryAttributeKey)));
  EXPECT_EQ(shape.at("entry").at("comment"), "Tier");
  EXPECT_EQ(shape.at("localizations").at("de").at("stringUnit").at("value"), "B\xC3\xA4r");
  // A fault anywhere refuses the whole file, also past the last entry.
  EXPECT_EQ(importCatalog(R"({"strings":{"a":{}},"version":})").importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidJson));
}

// A catalog of thousands of entries has its keys built on several threads:
// the same keys in the same order, and the same counts, as its entries read
// in catalogs too small to be parted.
TEST(StringCatalogImporter, LargeCatalogsBuildTheKeysTheirEntriesBuildApart) {
  const std::string unit = R"({"stringUnit":{"state":"translated","value":")";
  const std::string shapes[] = {
      R"({"localizations":{"de":)" + unit + R"(Text %@"}}}})",
      R"({"localizations":{"en":{"variations":{"plural":{"one":)" + unit + R"(%lld file"}},"other":)" + unit +
          R"(%lld files"}}}}},"pt-BR":)" + unit + R"(arquivo"}}}})",
      R"({"localizations":{"en":{"variations":{"device":{"iphone":)" + unit + R"(Tap"}},"other":)" + unit +
          R"(Click"}}}}}}})",
      R"({"comment":"note","localizations":{"ja":)" + unit + R"(x"}},"pt-BR":)" + unit + R"(y"}}}})",
      R"({"localizations":{"de":)" + unit + R"(z"}},"en-GB":)" + unit + R"(colour"}},"xx-YY":)" + unit + R"(?"}}}})",
      R"({})",
  };
  constexpr int kEntries = 6000;
  constexpr int kApart = 1000;  // entries of each small catalog
  const auto entryOf = [&](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "k%05d", i);
    return "\"" + std::string(name) + "\":" + shapes[i % std::size(shapes)];
  };
  const auto catalogOf = [&](int first, int last, bool unusable) {
    std::string text = R"({"sourceLanguage":"en","strings":{)";
    if (unusable) text += R"("":{},)";  // a name no key can carry
    for (int i = first; i < last; ++i) text += (i > first ? "," : "") + entryOf(i);
    return text + R"(},"version":"1.0"})";
  };
  const auto whole = importCatalog(catalogOf(0, kEntries, true));
  std::vector<TranslationKeyViewModel> apart;
  int notImported = 0;
  for (int first = 0; first < kEntries; first += kApart) {
    auto part = importCatalog(catalogOf(first, first + kApart, first == 0));
    notImported += part.importedFiles[0].status.notImported;
    for (auto& key : part.convertedKeys) apart.push_back(std::move(key));
  }
  const auto shapeOf = [](const TranslationKeyViewModel& key) {
    std::string shape = key.id + (key.isPlural ? " plural " : " ") + key.basePhrase.string + "\n";
    for (const auto& [name, value] : key.customAttributes()) shape += name + "=" + value + "\n";
    std::vector<std::string> values;
    for (const auto& [id, value] : key.translationValues)
      values.push_back(std::string(id) + " " + value.localeId.str() + " " + std::string(toRaw(value.pluralForm)) + " " +
                       value.variant.str() + " " + value.phrase.string + (value.isBaseValue ? " base" : ""));
    std::sort(values.begin(), values.end());
    for (const auto& value : values) shape += value + "\n";
    return shape;
  };
  ASSERT_EQ(whole.convertedKeys.size(), static_cast<std::size_t>(kEntries));
  ASSERT_EQ(apart.size(), whole.convertedKeys.size());
  for (int i = 0; i < kEntries; ++i) ASSERT_EQ(shapeOf(whole.convertedKeys[i]), shapeOf(apart[i])) << i;
  // Every sixth entry leaves out "ja" and "xx-YY" each, and "en-GB" names no project language either.
  const int left = kEntries / static_cast<int>(std::size(shapes));
  EXPECT_EQ(whole.importedFiles[0].status, ImportFileStatus::partiallyImported(kEntries, 1 + 3 * left));
  EXPECT_EQ(notImported, 1 + 3 * left);
  const auto lines = [](int count) { return std::to_string(count) + " localizations left out, the project has no such language"; };
  EXPECT_EQ(whole.importedFiles[0].status.skippedEntries,
            (std::vector<std::string>{"\"\": a key without a name", "en-GB: " + lines(left), "ja: " + lines(left), "xx-YY: " + lines(left)}));
}

// Nesting far beyond any real catalog is refused, which overflowed the
// stack at about 150,000 levels; also behind the NUL byte that ends a document.
TEST(StringCatalogImporter, DeepNestingIsUnreadable) {
  using namespace std::string_literals;
  const auto nested = [](std::size_t levels) {
    return R"({"strings":{"a":{"comment":)" + std::string(levels - 3, '[') + std::string(levels - 3, ']') + "}}}";
  };
  const struct {
    std::string bytes;
    ImportFileStatus status;
  } rows[] = {
      {nested(150000), ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead)},
      {nested(StringCatalogImporter::maxNesting), ImportFileStatus::fullyImported(1)},
      {nested(StringCatalogImporter::maxNesting + 1), ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead)},
      {nested(StringCatalogImporter::maxNesting + 1) + "x", ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead)},
      {R"({"strings":{"a":{}}})"s + '\0' + std::string(300, '['), ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead)},
      {R"({"strings":{"a":{}}})"s + '\0' + std::string(200, '['), ImportFileStatus::fullyImported(1)},
      {nested(200) + "x", ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidJson)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(importCatalog(row.bytes).importedFiles[0].status, row.status) << row.bytes.substr(0, 60);
  }
  // Brackets inside texts are no nesting.
  const std::string text = R"({"strings":{"a":{"comment":")" + std::string(1000, '[') + R"("}}})";
  EXPECT_EQ(importCatalog(text).importedFiles[0].status, ImportFileStatus::fullyImported(1));
}

}  // namespace string_catalog_importer_tests
}  // namespace tavrine
