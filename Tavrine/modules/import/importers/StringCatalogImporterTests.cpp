/*
 * Feeds small catalogs to the importer through importFiles and checks the keys, plural flags, base
 * phrases and file status that come back. A shared helper builds the context and the file for each
 * case. Unreadable or malformed input is expected as a rejected status in the result, not as an
 * exception.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/import/importers/ImportTestSupport.h"
#include "Tavrine/modules/import/importers/StringCatalogImporter.h"

namespace tavrine {
namespace {

using namespace tavrine::test;

// The file gets std::nullopt as its language, since a catalog itself names the languages of its
// texts. The default empty table gives a notApplicable option.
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
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(4));
  const auto* greeting = findKey(result, "greeting");
  EXPECT_EQ(greeting->translationValues.size(), 2u);  // ja is not a project language, xx_YY unknown
  // A singular text is stored under the form "one", with its placeholders in brackets.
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
  // Once a single language has plural forms the whole key is plural, so the plain English text is
  // expected under "other" instead of "one".
  EXPECT_TRUE(mixed->isPlural);
  EXPECT_EQ(textOf(*mixed, "en", "other"), "Singular");
  EXPECT_EQ(textOf(*mixed, "de", "other"), "ignored");
  // Without a source localization the key's name is its source text.
  const auto* empty = findKey(result, "empty");
  EXPECT_EQ(empty->translationValues.size(), 1u);
  EXPECT_EQ(textOf(*empty, "en", "one"), "empty");
  EXPECT_TRUE(greeting->customAttributes.empty());
}

TEST(StringCatalogImporter, TableNameAndRejections) {
  const auto tabled = importCatalog(R"({"strings":{"a":{}}})", "Settings");
  EXPECT_EQ(tabled.convertedKeys.at(0).customAttributes.at("table_name"), "Settings");
  // "Localizable" counts like no table name: the key gets no table_name attribute.
  EXPECT_TRUE(importCatalog(R"({"strings":{"a":{}}})", "Localizable").convertedKeys.at(0).customAttributes.empty());
  EXPECT_EQ(importCatalog(R"({"strings":{}})").importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys));
  // "[]" and an array under "strings" are valid JSON of the wrong shape, yet share their reason
  // with the broken "{".
  for (const auto* bad : {"[]", "{", R"({"strings":[]})", R"({"version":"1.0"})"}) {
    EXPECT_EQ(importCatalog(bad).importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidJson))
        << bad;
  }
}

// Nesting far beyond any real catalog is refused before parsing, which
// overflowed the stack at about 150,000 levels.
TEST(StringCatalogImporter, DeepNestingIsUnreadable) {
  // The brackets are balanced, so only their depth can cause the refusal, and its reason differs
  // from the one for malformed JSON.
  const std::string deep = R"({"strings":{"a":{"comment":)" + std::string(150000, '[') + std::string(150000, ']') + "}}}";
  EXPECT_EQ(importCatalog(deep).importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
  // Brackets inside texts are no nesting.
  const std::string text = R"({"strings":{"a":{"comment":")" + std::string(1000, '[') + R"("}}})";
  // A depth check that also counted quoted characters would see 1,000 open levels here.
  EXPECT_EQ(importCatalog(text).importedFiles[0].status, ImportFileStatus::fullyImported(1));
}

}  // namespace
}  // namespace tavrine
