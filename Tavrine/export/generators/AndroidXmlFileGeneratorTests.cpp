/*
 * Checks the Android documents in three ways: against literal expected text, by reading them back
 * through AndroidXmlFileImporter, and byte for byte against stored files. Keys are built by hand
 * with exportKey or imported from fixtures, and mostly go through the local generate helper. The
 * tests that look at left out keys call the generator directly, because the helper does not pass a
 * list for them.
 */
#include <gtest/gtest.h>

#include "Tavrine/export/generators/AndroidXmlFileGenerator.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "testsupport/TestSupport.h"

#include <cstdlib>
#include <fstream>

namespace tavrine::android_xml_file_generator_tests {
namespace android_xml_file_generator_tests {

using namespace tavrine::test;

// Turns locale names into languages and uses the Android defaults unless options are given. A key
// with an invalid resource name disappears here without notice, so tests should use valid names or
// call the generator themselves.
std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys,
                                           const std::vector<std::string>& locales, std::set<std::string> tables,
                                           ExportFileSpecsViewModel options = defaultExportOptions(SupportedExportFile::androidXml),
                                           ExportProgress* progress = nullptr) {
  std::vector<KnownLanguage> languages;
  for (const auto& l : locales) languages.push_back(exportLanguage(l));
  return AndroidXmlFileGeneratorImpl().generateAndroidXmlFiles(keys, languages, tables, options, progress);
}

TEST(AndroidXmlFileGenerator, WritesDocumentWithIndentationPluralsAndComments) {
  auto greeting = exportKey("greeting", {{"en", PluralForm::one, "Hello [%1$s] & co"}});
  // Holds both an "&" and runs of hyphens: "--" must come out as "- -", and "-- -" as "- - -",
  // without a second space where one is already there.
  greeting.description = AttributedText("Tom & Jerry -- a-- -");
  const auto files = exportKey("files", {{"en", PluralForm::one, "[%d] file"}, {"en", PluralForm::other, "[%d] files"}},
                               true);
  // A string without a value is still written, as an empty element, unlike a plural without forms.
  const auto empty = exportKey("empty", {});
  auto options = defaultExportOptions(SupportedExportFile::androidXml);
  options.indentationOption = IndentationOption::indentByTwoSpaces;
  ExportProgress progress;
  const auto out = generate({greeting, files, empty}, {"en"}, {"strings"}, options, &progress);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(*out[0].serializedContent,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n"
            "  <!-- Tom &amp; Jerry - - a- - - -->\n"
            "  <string name=\"greeting\">Hello %1$s &amp; co</string>\n"
            "  <plurals name=\"files\">\n"
            "    <item quantity=\"one\">%d file</item>\n"
            "    <item quantity=\"other\">%d files</item>\n"
            "  </plurals>\n"
            "  <string name=\"empty\"></string>\n"
            "</resources>");
  // Progress counts files: one language times one table.
  EXPECT_EQ(progress.completedUnitCount, 1);

  options.indentationOption = IndentationOption::indentByTab;
  options.newLine = NewLine::windowsStyle;
  // Only the forms the key has: no empty item for "many", no <plurals> for a language without values.
  auto ru = exportKey("ru", {{"ru", PluralForm::one, "1"}, {"ru", PluralForm::few, ""}, {"ru", PluralForm::other, "n"}}, true);
  // Set on a plural to show that the attribute goes on the <plurals> element and not on its items.
  ru.mutableCustomAttributes()["translatable"] = "false";
  // `files` has English forms only and must leave no trace in the Russian document, while the
  // empty "few" of `ru` is a form it has and stays as an empty item.
  const auto russian = generate({files, ru}, {"ru"}, {"strings"}, options);
  // Items are indented by the unit twice, here two tabs. The chosen line break separates the
  // lines, and none follows the closing tag.
  EXPECT_EQ(*russian[0].serializedContent,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<resources>\r\n\t<plurals name=\"ru\" translatable=\"false\">\r\n"
            "\t\t<item quantity=\"one\">1</item>\r\n\t\t<item quantity=\"few\"></item>\r\n"
            "\t\t<item quantity=\"other\">n</item>\r\n\t</plurals>\r\n</resources>");
}

TEST(AndroidXmlFileGenerator, KeysWhoseNamesAreNoResourceNamesAreLeftOutAndNamed) {
  struct Case {
    const char* name;
    bool valid;
  };
  // Some literals are split in two, as in "\x94" "b", because a hex escape would otherwise take
  // the following "b" or "a" as another digit. Among the refused names are a digit or "%" at the
  // start, a space, a Java keyword, bytes that are not UTF-8 and the empty name.
  for (const auto& c : std::vector<Case>{{"app_name", true}, {"_hidden", true}, {"menu.open", true}, {"Key2", true},
                                         {"only key", false}, {"line\nbreak", false}, {"2fast", false},
                                         {"%d card punched", false}, {"class", false}, {"caf\xC3\xA9", true},
                                         {"\xD1\x83\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C_1", true}, {"a-b", true},
                                         {"\xC3\xA9t\xC3\xA9", true}, {"a\xE2\x80\x94" "b", false}, {"\xFF", false},
                                         {"\xCC\x81" "a", false}, {"a$b", false}, {"", false}})
    EXPECT_EQ(isValidAndroidResourceName(c.name), c.valid) << c.name;

  const auto good = exportKey("run_button", {{"en", PluralForm::other, "Run"}, {"de", PluralForm::other, "Los"}});
  const auto spaced = exportKey("only key", {{"en", PluralForm::other, "Only"}});
  const auto broken = exportKey("two\nlines", {{"en", PluralForm::other, "Two"}});
  std::vector<KnownLanguage> languages{exportLanguage("en"), exportLanguage("de")};
  std::vector<KeyLeftOut> leftOut;
  // Called directly to receive the left out keys; the null is the progress, which the generator
  // accepts as absent.
  const auto out = AndroidXmlFileGeneratorImpl().generateAndroidXmlFiles(
      {good, spaced, broken}, languages, {"strings"}, defaultExportOptions(SupportedExportFile::androidXml), nullptr,
      &leftOut);
  // Two languages in one table: the invalid keys do not keep the valid one from being written.
  ASSERT_EQ(out.size(), 2u);
  for (const auto& file : out) {
    EXPECT_NE(file.serializedContent->find("name=\"run_button\""), std::string::npos);
    EXPECT_EQ(file.serializedContent->find("only key"), std::string::npos);
    EXPECT_EQ(file.serializedContent->find("two"), std::string::npos);
  }
  // Each key once, whatever the number of languages.
  ASSERT_EQ(leftOut.size(), 2u);
  // The order is that of the given keys.
  EXPECT_EQ(leftOut[0].keyName, "only key");
  EXPECT_EQ(leftOut[1].keyName, "two\nlines");
  EXPECT_FALSE(leftOut[0].reason.empty());
}

TEST(AndroidXmlFileGenerator, OneFilePerLanguageAndTable) {
  auto error = exportKey("e", {{"en", PluralForm::one, "E"}, {"de", PluralForm::one, "F"}});
  // Puts this key in the "errors" table; `plain` names no table and falls to the default,
  // "strings".
  error.mutableCustomAttributes()["table_name"] = "errors";
  const auto plain = exportKey("p", {{"en", PluralForm::one, "P"}});
  const auto out = generate({error, plain}, {"en", "de"}, {"errors", "strings"});
  // Languages are the outer loop and the sorted table names the inner one: en errors, en strings,
  // de errors, de strings. The last exists although `plain` has no German value, since a string is
  // written even when empty.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].targetLanguage.localeId, "en");
  EXPECT_EQ(out[3].targetLanguage.localeId, "de");
  EXPECT_NE(out[0].serializedContent->find("name=\"e\""), std::string::npos);
  EXPECT_EQ(out[0].serializedContent->find("name=\"p\""), std::string::npos);
  auto blank = defaultExportOptions(SupportedExportFile::androidXml);
  // A name of spaces only must count as no name. Were it taken literally, the key would belong to
  // a table called "   " and "strings" would give no file.
  blank.defaultTableNameOption = TableNameOption("   ");
  EXPECT_EQ(generate({plain}, {"en"}, {"strings"}, blank).size(), 1u);
}

TEST(AndroidXmlFileGenerator, RoundTripsEscapesThroughTheImporterAndIsWellFormed) {
  // Each text must survive writing and reading unchanged. The backslash row holds a real backslash
  // followed by "n", which must not come back as a line break. "@string/other" is a reference and
  // goes out bare, while "?attr" has no slash and gets a backslash.
  struct Row {
    std::string key, text;
  } rows[] = {
      {"apostrophe", "It's \"quoted\""},
      {"markup", "a < b > c & d &amp; e"},
      {"backslash", "C:\\path\\n"},
      {"at", "@string/other"},
      {"question", "?attr"},
      {"newline", "line\nnext\ttab"},
      {"placeholder", "[%1$s] has [%d]"},
      {"unicode", "\xC3\xA9\xE2\x82\xAC"},
  };
  std::vector<TranslationKeyViewModel> keys;
  for (const auto& row : rows) keys.push_back(exportKey(row.key, {{"en", PluralForm::one, row.text}}));
  keys.push_back(exportKey("count", {{"en", PluralForm::one, "One [%d]"}, {"en", PluralForm::other, "Many [%d]"}}, true));
  const auto out = generate(keys, {"en"}, {"strings"});
  ASSERT_EQ(out.size(), 1u);
  const auto& text = *out[0].serializedContent;
  // Well-formedness is checked only where xmllint is installed; the round trip below runs either
  // way.
  if (tavrine::test::haveTool("xmllint")) {
    const auto dir = makeTempDir();
    const auto path = dir / "strings.xml";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before xmllint opens it.
    std::ofstream(path) << text;
    EXPECT_EQ(std::system(("xmllint --noout " + path.string()).c_str()), 0) << text;
  }
  const auto result = AndroidXmlFileImporter().importFiles(
      {importFile(text, SupportedImportFile::androidXmlStrings)}, importContext());
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    // Stops the test before the pointer is used below.
    ASSERT_NE(key, nullptr) << row.key;
    // The text of a string that is not plural is looked up under the form "one".
    EXPECT_EQ(textOf(*key, "en", "one"), row.text) << row.key;
  }
  const auto* plural = findKey(result, "count");
  ASSERT_NE(plural, nullptr);
  EXPECT_TRUE(plural->isPlural);
  EXPECT_EQ(textOf(*plural, "en", "other"), "Many [%d]");
}

// Each row's keys as a German file, compared byte for byte with the stored
// file (TAVRINE_UPDATE_EXPECTED=1 rewrites them).
TEST(AndroidXmlFileGenerator, StoredOutputs) {
  auto described = exportKey("save", {{"de", PluralForm::one, "Sichern [%1$s]"}});
  described.description = AttributedText("Button title");
  const auto quoted = exportKey("quoted", {{"de", PluralForm::one, "It's \"ok\" & <b>"}});
  const auto files = exportKey("files", {{"de", PluralForm::one, "[%d] Datei"}, {"de", PluralForm::other, "[%d] Dateien"}}, true);
  // Reads a fixture as the given locale and returns only the keys, with the custom attributes the
  // importer gave them, so that the export starts from what a real import yields.
  const auto imported = [](const std::string& fixture, const std::string& locale) {
    return AndroidXmlFileImporter()
        .importFiles({importFile(importFixture("android/" + fixture), SupportedImportFile::androidXmlStrings, locale)},
                     importContext("en"))
        .convertedKeys;
  };
  // A string and a plurals read with one name go back as two elements of that name.
  const auto bothTypes = imported("string-and-plurals.xml", "de");
  // Names with letters beyond ASCII are resource names too.
  const auto unicodeNames = imported("unicode-names.xml", "ru");
  // formatted="false" goes back on strings and plurals, beside translatable="false".
  const auto formatted = imported("formatted.xml", "de");
  // The locale defaults to "de", so only the Russian row has to name one.
  const struct {
    std::string name;
    std::vector<TranslationKeyViewModel> keys;
    std::string locale = "de";
  } rows[] = {
      {"strings.xml", {described, quoted, files}},
      {"empty.xml", {}},
      {"string-and-plurals.xml", bothTypes},
      {"unicode-names.xml", unicodeNames, "ru"},
      {"formatted.xml", formatted},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto options = defaultExportOptions(SupportedExportFile::androidXml);
    options.placeHolderPattern = SupportedPlaceholderPattern::androidStyle;
    const auto out = generate(row.keys, {row.locale}, {"strings"}, options);
    // The row without keys gives no file at all; its stored counterpart is compared with an empty
    // text.
    ASSERT_LE(out.size(), 1u);
    expectMatchesStoredFile(storedOutput("android", row.name), out.empty() ? std::string() : contentOf(out[0]));
  }
  // The imported keys make a second trip, written and read again, which shows that nothing the
  // importer relies on is lost in the file. Default options are used here, not the placeholder
  // pattern set above.
  for (const auto& [keys, locale] : {std::pair{bothTypes, "de"}, std::pair{unicodeNames, "ru"},
                                       std::pair{formatted, "de"}}) {
    std::vector<KeyLeftOut> leftOut;
    const auto out = AndroidXmlFileGeneratorImpl().generateAndroidXmlFiles(
        keys, {exportLanguage(locale)}, {"strings"}, defaultExportOptions(SupportedExportFile::androidXml), nullptr,
        &leftOut);
    // Names with letters beyond ASCII must pass the name check as well.
    EXPECT_TRUE(leftOut.empty());
    const auto reread = AndroidXmlFileImporter().importFiles(
        {importFile(contentOf(out.at(0)), SupportedImportFile::androidXmlStrings, locale)}, importContext("en"));
    // Equal counts rule out extra keys and, for the string and plurals of one name, the two
    // merging into one.
    ASSERT_EQ(reread.convertedKeys.size(), keys.size());
    for (const auto& key : keys) {
      const auto* again = findKey(reread, key.id);
      ASSERT_NE(again, nullptr) << key.id;
      EXPECT_EQ(again->isPlural, key.isPlural) << key.id;
      // Compares the attributes as a whole, so one that is lost, added or changed on the way fails
      // the test.
      EXPECT_EQ(again->customAttributes(), key.customAttributes()) << key.id;
      // Goes through the forms of the first import, each of which must read back with the same
      // text.
      for (const auto& [id, value] : key.translationValues) {
        EXPECT_EQ(textOf(*again, locale, std::string(toRaw(value.pluralForm))), value.phrase.string) << id.str();
      }
    }
  }
}
}  // namespace android_xml_file_generator_tests
}  // namespace tavrine::android_xml_file_generator_tests
