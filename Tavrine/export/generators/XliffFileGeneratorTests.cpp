/*
 * Holds the XLIFF generator to literal documents, to stored files and to what XliffFileImporter
 * reads back from its output. Keys are built by hand or imported from fixtures, then go through
 * generate, which always writes English as the source and German as the target. A document is read
 * back with the same version and placeholder pattern it was written with, because both are set by
 * hand on the import side. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/generators/XliffFileGenerator.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "testsupport/TestSupport.h"

namespace tavrine::xliff_file_generator_tests {
namespace xliff_file_generator_tests {

using namespace tavrine::test;

// The options come by value, so a test can change its own copy and call again. The null progress
// means that no test here covers progress reporting.
std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys,
                                           ExportFileSpecsViewModel options, const std::string& table = "string_assets") {
  // Stays empty when the generator adds no document, which is why callers assert the size before
  // they touch out[0].
  std::vector<SerializedExportFile> out;
  XliffFileGeneratorImpl().generateXliffDocument(table, options, exportLanguage("en"), exportLanguage("de"), keys,
                                                 nullptr, out);
  return out;
}

// Without xmllint on the machine this returns quietly, so a pass there says nothing about
// well-formedness. With it, --nonet keeps the parser off the network, and a non-zero exit prints
// the whole document.
void expectWellFormed(const std::string& text) {
  if (!tavrine::test::haveTool("xmllint")) return;
  const auto path = makeTempDir() / "out.xliff";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(path) << text;
  EXPECT_EQ(std::system(("xmllint --noout --nonet " + path.string()).c_str()), 0) << text;
}

TEST(XliffFileGenerator, Version12Layout) {
  // The markup characters must be escaped: "Title & <b>" is expected as "Title &amp; &lt;b&gt;".
  auto title = exportKey("Title", {{"en", PluralForm::one, "Title & <b>"}, {"de", PluralForm::one, "Titel"}});
  // With a key_id the unit's id is "42" and the key's name moves to resname; the keys without one
  // use their name as the id and get no resname. The file_id is what brings in the <header> with
  // its skeleton reference.
  title.setCustomAttributes({{"key_id", "42"}, {"file_name", "Main.strings"}, {"file_id", "f1"}});
  // Each line of the description becomes a <note> of its own, so this one gives two.
  title.description = AttributedText("First\nSecond");
  // The German value exists but is empty, so an empty <target> is expected. The key "missing"
  // below has no German value and gets no <target> at all.
  auto grouped = exportKey("open", {{"en", PluralForm::one, "Open"}, {"de", PluralForm::one, ""}});
  // A group id without a group name still writes the attribute, as resname="".
  grouped.setCustomAttributes({{"group_id", "g1"}});
  const auto missing = exportKey("missing", {{"en", PluralForm::one, "Only source"}});
  auto options = defaultExportOptions(SupportedExportFile::unityXliff);
  options.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  const auto out = generate({title, grouped, missing}, options);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(*out[0].serializedContent,
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "\t<file original=\"Main.strings\" source-language=\"en\" target-language=\"de\">\n"
            "\t\t<header>\n\t\t\t<skl>\n\t\t\t\t<external-file href=\"Main.strings\" uid=\"f1\"></external-file>\n"
            "\t\t\t</skl>\n\t\t</header>\n"
            "\t\t<body>\n"
            "\t\t\t<trans-unit id=\"42\" resname=\"Title\">\n"
            "\t\t\t\t<source>Title &amp; &lt;b&gt;</source>\n\t\t\t\t<target>Titel</target>\n"
            "\t\t\t\t<note>First</note>\n\t\t\t\t<note>Second</note>\n\t\t\t</trans-unit>\n"
            "\t\t</body>\n\t</file>\n"
            "\t<file original=\"unknown_file_name\" source-language=\"en\" target-language=\"de\">\n"
            "\t\t<body>\n"
            "\t\t\t<group id=\"g1\" resname=\"\">\n\t\t\t\t<trans-unit id=\"open\">\n"
            "\t\t\t\t\t<source>Open</source>\n\t\t\t\t\t<target></target>\n\t\t\t\t</trans-unit>\n\t\t\t</group>\n"
            "\t\t\t<trans-unit id=\"missing\">\n\t\t\t\t<source>Only source</source>\n\t\t\t</trans-unit>\n"
            "\t\t</body>\n\t</file>\n</xliff>");
  expectWellFormed(*out[0].serializedContent);
  // A table that none of the keys belongs to gives no document, not an <xliff> element without
  // content.
  EXPECT_TRUE(generate({title}, options, "other").empty());
}

TEST(XliffFileGenerator, Version20MinimizedKeepsLineFeedsInValues) {
  // Minimizing removes the line feeds and tabs between elements, but the one inside this value is
  // content and must come through unchanged.
  auto key = exportKey("k", {{"en", PluralForm::one, "a"}, {"de", PluralForm::one, "line\nnext"}});
  key.description = AttributedText("note");
  auto options = defaultExportOptions(SupportedExportFile::unityXliff);
  options.fileVersion = SupportedFileVersion::version2_0;
  options.indentationOption = IndentationOption::minimizeFileSize;
  const auto out = generate({key}, options);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(*out[0].serializedContent,
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
            "<xliff srcLang=\"en\" trgLang=\"de\" version=\"2.0\" xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "<file id=\"unknown_file_id\" original=\"unknown_file_name\"><unit id=\"k\"><segment><source>a</source>"
            "<target>line\nnext</target></segment><notes><note>note</note></notes></unit></file></xliff>");
}

TEST(XliffFileGenerator, RoundTripsThroughTheImporter) {
  // One row for each kind of text that could change on the way: markup and quotes, line feed and
  // tab, placeholders, the empty text, and multi-byte UTF-8.
  struct Row {
    std::string key, text;
  } rows[] = {
      {"plain", "Hallo"}, {"markup", "a < b & \"c\" 'd'"}, {"multi", "one\ntwo\tthree"},
      {"placeholder", "[%1$s] of [%d]"}, {"empty", ""}, {"unicode", "\xC3\xA4\xE2\x82\xAC"},
  };
  // The two versions nest and name their elements differently, so every row goes through both.
  for (const auto version : {SupportedFileVersion::version1_2, SupportedFileVersion::version2_0}) {
    std::vector<TranslationKeyViewModel> keys;
    for (const auto& row : rows) {
      keys.push_back(exportKey(row.key, {{"en", PluralForm::one, "src"}, {"de", PluralForm::one, row.text}}));
    }
    auto options = defaultExportOptions(SupportedExportFile::unityXliff);
    options.fileVersion = version;
    options.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
    const auto out = generate(keys, options);
    ASSERT_EQ(out.size(), 1u);
    expectWellFormed(*out[0].serializedContent);
    auto file = importFile(*out[0].serializedContent, SupportedImportFile::xliff, "de");
    // The version and pattern must match those of the export options above, or the importer would
    // be told to read another kind of file than was written.
    file.fileSpecs.fileVersion = version;
    file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
    const auto result = XliffFileImporter().importFiles({file}, importContext("en"));
    for (const auto& row : rows) {
      const auto* key = findKey(result, row.key);
      // Stops the test here, since the next line dereferences the key.
      ASSERT_NE(key, nullptr) << row.key;
      // The empty row matters here: textOf gives "<missing>" for an absent value, so a lost
      // <target> would not pass as "".
      EXPECT_EQ(textOf(*key, "de", "one"), row.text) << row.key;
    }
  }
}

// A fixture's keys with their English and German values, as two imports
// and the merge would make them.
std::vector<TranslationKeyViewModel> importedXliff(const std::string& fixture, SupportedFileVersion version,
                                                   SupportedPlaceholderPattern style = SupportedPlaceholderPattern::iosStyle) {
  std::vector<TranslationKeyViewModel> keys;
  // English runs first, so the keys keep the order of that import, and a key found only in the
  // German one is appended after them.
  for (const std::string locale : {"en", "de"}) {
    auto file = importFile(importFixture(fixture), SupportedImportFile::xliff, locale);
    file.fileSpecs.fileVersion = version;
    file.fileSpecs.placeHolderPattern = style;
    const auto result = XliffFileImporter().importFiles({file}, importContext("en"));
    for (const auto& key : result.convertedKeys) {
      // Keys are matched by id alone. A key met before keeps everything from its first import
      // except its values.
      auto found = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.id == key.id; });
      if (found == keys.end()) {
        keys.push_back(key);
      } else {
        // Adds the German values beside the English ones; where both imports carry the same value
        // id, the later one replaces the earlier.
        for (const auto& [id, value] : key.translationValues) found->translationValues.insert_or_assign(id, value);
      }
    }
  }
  return keys;
}

// Each row's keys as a German document, compared byte for byte with the
// stored file (TAVRINE_UPDATE_EXPECTED=1 rewrites them).
TEST(XliffFileGenerator, StoredOutputs) {
  auto title = exportKey("Title", {{"en", PluralForm::one, "Title"}, {"de", PluralForm::one, "Titel"}});
  title.setCustomAttributes({{"file_name", "Main.strings"}, {"file_id", "f1"}, {"key_id", "42"}});
  title.description = AttributedText("First note\nSecond note");
  // The literal is split after \xB6 because a hex escape takes every hex digit that follows, and
  // the two f's of "ffnen" would be read as part of it.
  auto open = exportKey("menu.open", {{"en", PluralForm::one, "Open [%@]"}, {"de", PluralForm::one, "[%@] \xC3\xB6" "ffnen"}});
  open.setCustomAttributes({{"file_name", "Main.strings"}, {"group_id", "g1"}, {"group_name", "Menu"}});
  // Two categories in each language, and the last argument marks the key as plural, which keeps it
  // out of the read-back comparison below.
  const auto files = exportKey("files", {{"en", PluralForm::one, "[%d] file"}, {"en", PluralForm::other, "[%d] files"},
                                         {"de", PluralForm::one, "[%d] Datei"}, {"de", PluralForm::other, "[%d] Dateien"}},
                               true);
  const auto untranslated = exportKey("untranslated", {{"en", PluralForm::one, "Only source"}});
  // Shared by the first two rows, so the 1.2 and 2.0 files show the same keys in both layouts.
  const std::vector<TranslationKeyViewModel> layout{title, open, files, untranslated};
  // The style applies to the export and the read-back. A row with a fixture imports it before
  // that, so the ICU row has to name its style twice: once for importedXliff and once here.
  const struct {
    std::string name;
    SupportedFileVersion version;
    std::vector<TranslationKeyViewModel> keys;
    SupportedPlaceholderPattern style = SupportedPlaceholderPattern::iosStyle;
  } rows[] = {
      {"layout-1.2.xlf", SupportedFileVersion::version1_2, layout},
      {"layout-2.0.xlf", SupportedFileVersion::version2_0, layout},
      // The same unit id in three <file> elements goes back to each.
      {"files-same-id.xlf", SupportedFileVersion::version1_2,
       importedXliff("xliff/files-same-id.xlf", SupportedFileVersion::version1_2)},
      // Texts with white space at their ends say to keep it.
      {"space-preserve.xlf", SupportedFileVersion::version1_2,
       importedXliff("xliff/space-preserve.xlf", SupportedFileVersion::version1_2)},
      // Brackets that were text stay text in an ICU-style file.
      {"literal-brackets.xlf", SupportedFileVersion::version1_2,
       importedXliff("xliff/literal-brackets.xlf", SupportedFileVersion::version1_2, SupportedPlaceholderPattern::icuStyle),
       SupportedPlaceholderPattern::icuStyle},
      // Escaped markup read as its characters is escaped again.
      {"escaped-markup-2.0.xlf", SupportedFileVersion::version2_0,
       importedXliff("xliff/escaped-markup-2.0.xlf", SupportedFileVersion::version2_0)},
  };
  for (const auto& row : rows) {
    // Adds the row's file name to each failure, which would otherwise not tell which row it came
    // from.
    SCOPED_TRACE(row.name);
    auto options = defaultExportOptions(SupportedExportFile::unityXliff);
    options.fileVersion = row.version;
    options.placeHolderPattern = row.style;
    const auto out = generate(row.keys, options);
    ASSERT_EQ(out.size(), 1u);
    expectMatchesStoredFile("Tavrine/export/testdata/xliff/" + row.name, *out[0].serializedContent);
    expectWellFormed(*out[0].serializedContent);
    // Read back, every singular key has its German text again.
    auto file = importFile(*out[0].serializedContent, SupportedImportFile::xliff, "de");
    file.fileSpecs.fileVersion = row.version;
    file.fileSpecs.placeHolderPattern = row.style;
    const auto reread = XliffFileImporter().importFiles({file}, importContext("en"));
    for (const auto& key : row.keys) {
      // A key without German text, such as "untranslated", has nothing to compare, while an empty
      // German text is still checked.
      if (key.isPlural || textOf(key, "de", "one") == "<missing>") continue;  // plural texts read back as ICU messages
      // The search is by id, so a key whose id changed on the way out and back fails here, before
      // its text is compared.
      const auto* found = findKey(reread, key.id);
      ASSERT_NE(found, nullptr) << key.id;
      EXPECT_EQ(textOf(*found, "de", "one"), textOf(key, "de", "one")) << key.id;
    }
  }
}

}  // namespace xliff_file_generator_tests
}  // namespace tavrine::xliff_file_generator_tests
