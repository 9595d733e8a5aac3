/*
 * Runs the Android importer on whole XML files, held as fixtures or built in the test, and checks
 * the keys and the file status that come back. importAndroid wraps one text as one file, so the
 * tests read importedFiles[0] and find keys by id or by position. Expected texts are in the
 * importer's own form: placeholders it recognises stand in square brackets, and inline markup
 * stays as tags. readAndroidText is also called alone, for the reading rules that need no file.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"

namespace tavrine {
namespace android_xml_file_importer_tests {

using namespace tavrine::test;

// The context's language stays "en" whatever localeId says, so "de" gives a file in a language
// other than the base one.
FileImportResult importAndroid(const std::string& contents, const std::string& localeId = "en") {
  return AndroidXmlFileImporter().importFiles({importFile(contents, SupportedImportFile::androidXmlStrings, localeId)},
                                              importContext("en"));
}

TEST(AndroidXmlFileImporter, ReadsStringsWithTheirHardCases) {
  const auto result = importAndroid(importFixture("android/strings.xml"));
  struct Row {
    std::string key, text;
  } rows[] = {
      {"greeting", "Hello [%1$s], you have [%2$d] new messages"},
      {"locked", "x"},
      {"escapes", "Don't say \"hi\"\nnow \\ @home \xC3\xA9"},
      {"entities", "Tom & Jerry ABC"},
      {"spaced", "padded text"},
      {"cdata", "<b>bold</b> & more"},  // the character data, no wrapper
      {"markup", "Tap <b>Save</b> for <xliff:g id=\"name\">[%s]</xliff:g>"},
      {"kinds", "[%1$.2f] [%D] %S %x %1$f %[%s]"},
      {"empty", ""},
  };
  // The fixture is read as English, the base language, so each text must show up twice: as the
  // key's value and as its base phrase. ASSERT_NE ends the test on a missing key, because the
  // lines after it dereference the pointer.
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    ASSERT_NE(key, nullptr) << row.key;
    EXPECT_EQ(textOf(*key, "en", "one"), row.text) << row.key;
    EXPECT_EQ(key->basePhrase.string, row.text) << row.key;
    EXPECT_FALSE(key->isPlural);
  }
  // 13 entries; the nameless string, the array and the plurals without a usable item are skipped.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(11, 3));
  // The results name what they can; the plural without a usable item is counted.
  EXPECT_EQ(result.importedFiles[0].status.skippedEntries,
            (std::vector<std::string>{"\"<string>\": an element without a name",
                                      "\"planets\": a <string-array> element, which is not a <string> or <plurals>",
                                      "1 entry of the file could not be read as a key of this format"}));
}

// A <string> and a <plurals> of one name are two resources: two keys, the
// string named after its type, and the results say so.
TEST(AndroidXmlFileImporter, AStringBesideAPluralsOfItsNameIsAKeyOfItsOwn) {
  const auto result = importAndroid(importFixture("android/string-and-plurals.xml"), "de");
  ASSERT_EQ(result.convertedKeys.size(), 3u);
  const auto* plural = findKey(result, "seconds");
  ASSERT_NE(plural, nullptr);
  EXPECT_TRUE(plural->isPlural);
  EXPECT_EQ(textOf(*plural, "de", "one"), "[%d] Sekunde");
  EXPECT_EQ(textOf(*plural, "de", "other"), "[%d] Sekunden");
  const auto* string = findKey(result, "seconds (string)");
  ASSERT_NE(string, nullptr);
  EXPECT_FALSE(string->isPlural);
  EXPECT_EQ(textOf(*string, "de", "one"), "Sekunden");
  EXPECT_EQ(string->customAttributes().at("android_resource_name"), "seconds");
  EXPECT_TRUE(findKey(result, "title")->customAttributes().empty());
  const auto& status = result.importedFiles[0].status;
  // The rename costs nothing in the counts: all three entries are imported, and the new name is
  // told in the notes.
  EXPECT_EQ(status, ImportFileStatus::fullyImported(3));
  EXPECT_EQ(status.notes, (std::vector<std::string>{"\"seconds\": a <string> and a <plurals> of this name; the string "
                                                    "is the key \"seconds (string)\""}));
}

// Names the database cannot take as ids are skipped and counted; "/" is an ordinary character.
// A large file's keys are built on several threads: in file order, each
// with its own values and attributes; a plural without a known quantity and
// a nameless string are still left out and counted.
TEST(AndroidXmlFileImporter, LargeFilesKeepTheirOrderAndEachKeysParts) {
  constexpr int kGroups = 3000;
  std::string file = "<resources>";
  for (int g = 0; g < kGroups; ++g) {
    const auto n = std::to_string(g);
    // Each group adds three keys in a fixed order, string, character data, plural, so group g must
    // land at 3g, 3g + 1 and 3g + 2 of the result.
    file += "<string name=\"s" + n + "\">Text " + n + "</string>" + "<string name=\"c" + n +
            "\" translatable=\"false\"><![CDATA[<b>" + n + "</b>]]></string>" + "<plurals name=\"p" + n +
            "\"><item quantity=\"one\">one " + n + "</item><item quantity=\"other\">many " + n + "</item></plurals>";
    // The two entries that give no key sit in the middle of the file. If they left a gap or
    // shifted the order, group 1778 would not start at index 5334.
    if (g == 1777) file += "<plurals name=\"none\"><item quantity=\"lots\">x</item></plurals><string name=\"\">y</string>";
  }
  const auto result = importAndroid(file + "</resources>");
  ASSERT_EQ(result.convertedKeys.size(), 3u * kGroups);
  for (int g = 0; g < kGroups; ++g) {
    const auto n = std::to_string(g);
    const auto& plain = result.convertedKeys[3 * g];
    const auto& data = result.convertedKeys[3 * g + 1];
    const auto& plural = result.convertedKeys[3 * g + 2];
    ASSERT_EQ(plain.id, "s" + n);
    EXPECT_EQ(textOf(plain, "en", "one"), "Text " + n);
    EXPECT_TRUE(plain.customAttributes().empty()) << n;
    ASSERT_EQ(data.id, "c" + n);
    EXPECT_EQ(textOf(data, "en", "one"), "<b>" + n + "</b>");
    EXPECT_EQ(data.customAttributes().at("translatable"), "false");
    EXPECT_EQ(data.customAttributes().size(), 2u);  // and the character data's mark
    ASSERT_EQ(plural.id, "p" + n);
    EXPECT_EQ(textOf(plural, "en", "other"), "many " + n);
    EXPECT_TRUE(plural.customAttributes().empty()) << n;
  }
  EXPECT_EQ(result.importedFiles[0].status.notImported, 2);
}

TEST(AndroidXmlFileImporter, SkipsNamesThatCannotBeIds) {
  // Three names are refused: the empty one, one of 1501 bytes, and one holding the byte FF, which
  // never occurs in UTF-8. That bad byte must cost only its own entry, as the string after it is
  // still read.
  const auto result = importAndroid("<resources><string name=\"\">a</string><string name=\"" + std::string(1501, 'n') +
                                    "\">b</string><string name=\"bad\xFF\">c</string>"
                                    "<string name=\"menu/open\">d</string></resources>");
  ASSERT_EQ(result.convertedKeys.size(), 1u);
  EXPECT_EQ(result.convertedKeys[0].id, "menu/open");
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(1, 3));
}

TEST(AndroidXmlFileImporter, PluralsByQuantity) {
  const auto en = importAndroid(importFixture("android/strings.xml"));
  const auto* files = findKey(en, "files");
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(files->isPlural);
  EXPECT_EQ(files->translationValues.size(), 2u);
  EXPECT_EQ(textOf(*files, "en", "one"), "[%d] file");
  EXPECT_EQ(textOf(*files, "en", "other"), "[%d] files!");
  EXPECT_EQ(files->basePhrase.string, "[%d] file");
  // The base phrase comes from the "one" text; a plural with only "other" leaves it empty instead
  // of borrowing that text.
  EXPECT_EQ(findKey(en, "onlyOther")->basePhrase.string, "");
  EXPECT_EQ(findKey(en, "nothing"), nullptr);

  // The same file read as German gives the same texts, but none may count as base: the base phrase
  // stays empty and the value is not marked as a base value.
  const auto de = importAndroid(importFixture("android/strings.xml"), "de");
  const auto* deFiles = findKey(de, "files");
  EXPECT_EQ(textOf(*deFiles, "de", "one"), "[%d] file");
  EXPECT_EQ(deFiles->basePhrase.string, "");
  EXPECT_FALSE(deFiles->translationValues.begin()->second.isBaseValue);
}

TEST(AndroidXmlFileImporter, RootNameLanguageAndRejection) {
  const auto other = importAndroid("<strings><string name=\"a\">A</string></strings>", "zh_Hans");
  // Chinese has the single plural form "other", so a singular text is found there and not under
  // "one" as in English or German.
  EXPECT_EQ(textOf(other.convertedKeys.at(0), "zh_Hans", "other"), "A");
  EXPECT_EQ(other.importedFiles[0].status, ImportFileStatus::fullyImported(1));

  // Readable XML without entries and text that is no XML are both rejected, but with different
  // reasons.
  EXPECT_EQ(importAndroid("<resources/>").importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys));
  EXPECT_EQ(importAndroid("not xml").importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
  EXPECT_TRUE(importAndroid("not xml").convertedKeys.empty());
  // A file's own entities are never expanded.
  const auto entity = importAndroid(
      "<!DOCTYPE r [<!ENTITY x \"expanded\">]><resources><string name=\"a\">&x;</string></resources>");
  for (const auto& key : entity.convertedKeys) {
    EXPECT_EQ(textOf(key, "en", "one").find("expanded"), std::string::npos);
  }
  // A line break of the file is white space; only an escaped one is a line break.
  const auto crlf = importAndroid("<resources>\r\n<string name=\"a\">line\r\nnext\\n</string>\r\n</resources>");
  EXPECT_EQ(textOf(crlf.convertedKeys.at(0), "en", "one"), "line next\n");
}

TEST(AndroidXmlFileImporter, ReadsTextsAsTheAppShowsThem) {
  struct Row {
    std::string raw, shown;
  } rows[] = {
      {"Don\\'t", "Don't"},
      {"a\\\\n", "a\\n"},
      {"\\u20AC \\u12 \\uD83D\\uDE00 \\uD83D", "\xE2\x82\xAC \\u12 \xF0\x9F\x98\x80 \\uD83D"},
      {"end\\", "end\\"},
      {"\\@home \\?x \\\"hi\\\"", "@home ?x \"hi\""},
      {"\"Loading content\"", "Loading content"},
      {"\" leading space\"", " leading space"},
      {"  a \n\t b  ", "a b"},
      {"\"a  b\"  c  d ", "a  b c d"},
      {"line\\n", "line\n"},
      {"\\t\\n  x", "\t\n x"},
  };
  for (const auto& row : rows) EXPECT_EQ(readAndroidText(row.raw), row.shown) << row.raw;
  // Quoting and spacing carry over the markup of one value.
  const auto result = importAndroid(
      "<resources><string name=\"a\"> \"<b> x</b>\" <i> y </i> </string>"
      "<string name=\"t\" translatable=\"false\">T</string></resources>");
  // Traced: the space before the quote is dropped at the start, the quoted one before x is kept,
  // and the one after the closing quote is written before the i tag. The space in front of y
  // merges with that one, the space after y goes before the closing tag, and the last one is
  // dropped as the end.
  EXPECT_EQ(textOf(*findKey(result, "a"), "en", "one"), "<b> x</b> <i>y </i>");
  EXPECT_EQ(findKey(result, "t")->customAttributes().at("translatable"), "false");
  EXPECT_TRUE(findKey(result, "a")->customAttributes().empty());
}

}  // namespace android_xml_file_importer_tests
}  // namespace tavrine
