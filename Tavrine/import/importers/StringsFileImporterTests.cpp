/*
 * Runs .strings texts through the importer and checks the keys, their order and the status of the
 * file. Small inline texts pin down escapes, duplicates and rejections, fixtures cover encodings
 * and collections, and a generated text covers building keys in parts. In the counts, a name given
 * twice is one entry, while an entry with a collection or an unusable name is a skipped one.
 * Unless a test names another locale, the file is in the base language, so its texts are also base
 * phrases.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/StringsFileImporter.h"

namespace tavrine {
namespace strings_file_importer_tests {

using namespace tavrine::test;

TEST(StringsFileImporter, ReadsEntriesWithEscapesPlaceholdersAndSkipsCollections) {
  const auto result = StringsFileImporter().importFiles(
      {importFile(importFixture("strings/Localizable.strings"), SupportedImportFile::appleStrings)}, importContext());
  struct Row {
    std::string key, text;
  } rows[] = {
      {"title", "Welcome"},
      {"escapes", "Tab\tQuote\" Backslash\\ NL\n \xC3\xA9\xC3\xA8 A"},
      {"placeholders", "[%1$@] of [%d], [%.2f] and %s"},
      {"unquoted_key", "unquoted.value"},
      {"only key", "only key"},
      {"dup", "second"},
      {"empty", ""},
  };
  // "only key" stands for an entry without a value, which takes its own name as its text. An empty
  // text is still a value, so "empty" becomes a key and is not skipped.
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    ASSERT_NE(key, nullptr) << row.key;
    // A singular key still files its text under a plural form, which for English is `one`.
    EXPECT_EQ(textOf(*key, "en", "one"), row.text) << row.key;
    EXPECT_EQ(key->basePhrase.string, row.text);
    EXPECT_EQ(key->description.string, "");  // comments never become descriptions
    EXPECT_FALSE(key->isPlural);
    EXPECT_EQ(key->secondaryId.size(), 20u);
    EXPECT_GE(key->bucket, 0);
    EXPECT_LE(key->bucket, 23);
    EXPECT_EQ(key->createdBy, "user");
    EXPECT_TRUE(key->translationValues.begin()->second.isBaseValue);
  }
  // Equal counts show that "dup" gave one key, not two, and that no collection slipped in.
  EXPECT_EQ(result.convertedKeys.size(), std::size(rows));
  ASSERT_EQ(result.importedFiles.size(), 1u);
  // Ten entries in all: seven texts, and a list, a dictionary and a data value that are skipped.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(7, 3));
  // Each collection is named with what its value is.
  std::string skipped;
  // Joined into one text so that the checks do not depend on the order of the notes.
  for (const auto& entry : result.importedFiles[0].status.skippedEntries) skipped += entry + "\n";
  for (const char* why : {"list", "a list, not a text", "dict", "a dictionary, not a text", "data", "is data, not a text"})
    EXPECT_NE(skipped.find(why), std::string::npos) << why << " in\n" << skipped;
  EXPECT_EQ(skipped.find("no value"), std::string::npos) << skipped;
}

// The singular form comes from the file's language: Chinese has no `one`, so the text lies under
// `other`. The file's language is not the base language here, so the base phrase stays empty.
TEST(StringsFileImporter, LanguageDecidesBaseValueAndSingularForm) {
  const std::string text = "\"a\" = \"A\";";
  const auto result =
      StringsFileImporter().importFiles({importFile(text, SupportedImportFile::appleStrings, "zh_Hans")}, importContext());
  ASSERT_EQ(result.convertedKeys.size(), 1u);
  const auto& key = result.convertedKeys[0];
  EXPECT_EQ(textOf(key, "zh_Hans", "other"), "A");
  EXPECT_EQ(key.basePhrase.string, "");
  EXPECT_FALSE(key.translationValues.begin()->second.isBaseValue);
}

// Names given twice keep their first place with their last value, escaped
// quotes do not end a text, and a run of escapes is read as a whole.
TEST(StringsFileImporter, FileOrderDuplicatesAndEscapedQuotes) {
  // Each pass adds two characters, a backslash and an n, so 4000 characters of input must become
  // 2000 line breaks.
  const std::string manyEscapes = [] {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "\\n";
    return text;
  }();
  // Seven statements for four names. The last value of `b` ends in an escaped backslash, so the
  // quote after it does close the text and the value is "last" with one backslash. `c` is first a
  // list and then a text, and the text wins.
  const std::string file = "\"b\" = \"1\";\n'a' = 'it\\'s';\n\"b\" = \"say \\\"hi\\\"\";\nc = (x, y);\n\"c\" = \"" +
                           manyEscapes + "\";\n\"d\";\n\"b\" = \"last\\\\\";";
  const auto result =
      StringsFileImporter().importFiles({importFile(file, SupportedImportFile::appleStrings)}, importContext());
  ASSERT_EQ(result.convertedKeys.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"b", "last\\"}, {"a", "it's"}, {"c", std::string(2000, '\n')}, {"d", "d"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(result.convertedKeys[i].id, expected[i].first);
    EXPECT_EQ(textOf(result.convertedKeys[i], "en", "one"), expected[i].second) << expected[i].first;
  }
  // The replaced statements, the list of `c` among them, do not count as skipped: the parser hands
  // over four entries and all four are built.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(4));
  // An escaped quote at the very end leaves the text open.
  EXPECT_EQ(StringsFileImporter()
                .importFiles({importFile("\"a\" = \"b\\\"", SupportedImportFile::appleStrings)}, importContext())
                .importedFiles[0]
                .status,
            ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidPropertyList));
}

// A large file's keys are built on several threads: still in file order,
// each with its own text, and a skipped name still told of.
TEST(StringsFileImporter, LargeFilesKeepTheirOrderAndTheirSkippedNames) {
  constexpr int kEntries = 20000;
  std::string file;
  for (int i = 0; i < kEntries; ++i) {
    file += "\"key." + std::to_string(i) + "\" = \"Text %@ " + std::to_string(i) + "\";\n";
    // The nameless entry sits in the middle, so a slip in the numbering after it would show as a
    // wrong key or text further on.
    if (i == 12345) file += "\"\" = \"nameless\";\n";
  }
  const auto result =
      StringsFileImporter().importFiles({importFile(file, SupportedImportFile::appleStrings)}, importContext());
  ASSERT_EQ(result.convertedKeys.size(), std::size_t(kEntries));
  for (int i = 0; i < kEntries; ++i) {
    // ASSERT rather than EXPECT: one shifted key would otherwise fail for every key after it.
    ASSERT_EQ(result.convertedKeys[i].id, "key." + std::to_string(i));
    ASSERT_EQ(textOf(result.convertedKeys[i], "en", "one"), "Text [%@] " + std::to_string(i));
  }
  const auto& status = result.importedFiles.at(0).status;
  // 20001 entries less 20000 keys leaves one skipped. The name is checked before the keys are
  // divided into parts, so its note does not depend on how they are built.
  EXPECT_EQ(status, ImportFileStatus::partiallyImported(kEntries, 1));
  ASSERT_FALSE(status.skippedEntries.empty());
  EXPECT_NE(status.skippedEntries[0].find("without a name"), std::string::npos) << status.skippedEntries[0];
}

TEST(StringsFileImporter, StatusPerFile) {
  using F = SupportedImportFile;
  // Each row is one file with the status it must end in. Bytes that are not UTF-8, such as a lone
  // 0xC3 with no byte to follow it, fail before parsing with fileCannotBeRead; text that decodes
  // but breaks the grammar gets fileIsNotAValidPropertyList. A file that parses to no entries is
  // rejected too, as holding no keys. importFile needs a known language, so a file without one is
  // turned away before it.
  struct Row {
    std::string name;
    ImportFileViewModel file;
    ImportFileStatus status;
  } rows[] = {
      {"comments only", importFile("/* nothing */\n// here\n", F::appleStrings), ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys)},
      {"empty", importFile("", F::appleStrings), ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys)},
      {"bom", importFile("\xEF\xBB\xBF\"a\" = \"b\";", F::appleStrings), ImportFileStatus::fullyImported(1)},
      {"crlf", importFile(importFixture("strings/Crlf.strings"), F::appleStrings), ImportFileStatus::fullyImported(2)},
      {"utf16", importFile(importFixture("strings/Utf16.strings"), F::appleStrings),
       ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead)},
      {"bad utf8", importFile("\"a\" = \"\xC3\";", F::appleStrings),
       ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead)},
      {"not strings", importFile("\"a\" = ;", F::appleStrings),
       ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidPropertyList)},
      {"unterminated", importFile("\"a\" = \"b", F::appleStrings),
       ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidPropertyList)},
      {"no language", importFile("\"a\" = \"b\";", F::appleStrings, std::nullopt),
       ImportFileStatus::rejected(ImportFailReason::notAssociatedWithALanguage)},
      {"empty key", importFile("\"\" = \"b\"; \"c\" = \"d\";", F::appleStrings),
       ImportFileStatus::partiallyImported(1, 1)},
  };
  for (const auto& row : rows) {
    const auto result = StringsFileImporter().importFiles({row.file}, importContext());
    ASSERT_EQ(result.importedFiles.size(), 1u) << row.name;
    EXPECT_EQ(result.importedFiles[0].status, row.status) << row.name;
  }
  const auto crlf = StringsFileImporter().importFiles(
      {importFile(importFixture("strings/Crlf.strings"), F::appleStrings)}, importContext());
  // A CR and LF inside a value are kept as both characters, not reduced to one line break.
  EXPECT_EQ(textOf(*findKey(crlf, "b"), "en", "one"), "line\r\nbreak");
}

}  // namespace strings_file_importer_tests
}  // namespace tavrine
