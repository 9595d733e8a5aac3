/*
 * Feeds property lists to the .stringsdict importer and checks the keys, the form texts and the
 * per-file status that come back. Each test goes through one helper that fixes the base language
 * to "en", so the file's own locale decides whether its texts count as base values. An entry
 * either becomes a plural key or leaves one reason in skippedEntries, and the expected counts
 * follow from that split.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "platform/plist/PropertyList.h"

namespace tavrine {
namespace strings_dict_file_importer_tests {

using namespace tavrine::test;

FileImportResult importDict(const std::string& contents, const std::string& localeId) {
  return StringsDictFileImporter().importFiles(
      {importFile(contents, SupportedImportFile::appleStringsDict, localeId)}, importContext("en"));
}

TEST(StringsDictFileImporter, PluralEntriesAndSkippedOnes) {
  const auto result = importDict(importFixture("stringsdict/Localizable.stringsdict"), "en");
  ASSERT_EQ(result.convertedKeys.size(), 3u);
  const auto* items = findKey(result, "items");
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items->isPlural);
  EXPECT_EQ(items->translationValues.size(), 2u);
  EXPECT_EQ(textOf(*items, "en", "one"), "[%ld] item");
  EXPECT_EQ(textOf(*items, "en", "other"), "[%ld] items & more");
  // The base phrase is the text of the `one` form; `onlyOther` below has no such form, so its
  // phrase stays empty.
  EXPECT_EQ(items->basePhrase.string, "[%ld] item");
  const auto* onlyOther = findKey(result, "onlyOther");
  // "%lld" gets no brackets in this style, unlike the "%ld" of `items`.
  EXPECT_EQ(textOf(*onlyOther, "en", "other"), "%lld things");
  EXPECT_EQ(onlyOther->basePhrase.string, "");
  // Text around the variable is part of every form's text.
  EXPECT_EQ(textOf(*findKey(result, "surrounded"), "en", "other"), "You have x");
  const auto& status = result.importedFiles[0].status;
  // The second number is the file's entries less the keys built: 5 - 3 = 2.
  EXPECT_EQ(status, ImportFileStatus::partiallyImported(3, 2));
  EXPECT_EQ(status.skippedEntries, (std::vector<std::string>{
                                       "\"wrongType\": the variable \"n\" is no plural rule",
                                       "\"noStrings\": the variable \"n\" has no text for any plural form"}));

  // With "de" the file is not in the base language: the same entries build, but they fill no base
  // phrase and their values are not base values.
  const auto german = importDict(importFixture("stringsdict/Localizable.stringsdict"), "de");
  EXPECT_EQ(findKey(german, "items")->basePhrase.string, "");
  EXPECT_FALSE(findKey(german, "items")->translationValues.begin()->second.isBaseValue);
}

// A position before the variable's name, with or without "$", is a reference
// all the same; a format that names no variable loses its forms and is counted.
TEST(StringsDictFileImporter, PositionalReferencesAndFormatsWithoutOne) {
  const auto result = importDict(importFixture("stringsdict/positional.stringsdict"), "en");
  ASSERT_EQ(result.convertedKeys.size(), 2u);
  const auto* shared = findKey(result, "shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->isPlural);
  // The position belongs to the placeholder, so it stays inside the brackets.
  EXPECT_EQ(textOf(*shared, "en", "one"), "[%2$@] and one other");
  EXPECT_EQ(textOf(*shared, "en", "other"), "[%2$@] and [%1$ld] others, with [%3$@]");
  const auto* withDollar = findKey(result, "withDollar");
  ASSERT_NE(withDollar, nullptr);
  EXPECT_EQ(textOf(*withDollar, "en", "other"), "[%ld] days");
  const auto& status = result.importedFiles[0].status;
  EXPECT_EQ(status, ImportFileStatus::partiallyImported(2, 1));
  EXPECT_EQ(status.skippedEntries, (std::vector<std::string>{"\"noVariable\": its format names no variable"}));
}

TEST(StringsDictFileImporter, BinaryListsAndRejections) {
  const auto xml = importFixture("stringsdict/Localizable.stringsdict");
  // The same entries rewritten in binary form must give the same counts as the XML did.
  const auto bytes = platform::plist::write(platform::plist::read(std::string_view(xml)), platform::plist::Format::binary);
  const auto binary = importDict(std::string(bytes.begin(), bytes.end()), "en");
  EXPECT_EQ(binary.importedFiles[0].status, ImportFileStatus::partiallyImported(3, 2));
  // The reader throws on this text, which gives fileCannotBeRead; a list that reads but is no
  // dictionary would get fileIsNotAValidPropertyList.
  EXPECT_EQ(importDict("not a list", "en").importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
}

}  // namespace strings_dict_file_importer_tests
}  // namespace tavrine
