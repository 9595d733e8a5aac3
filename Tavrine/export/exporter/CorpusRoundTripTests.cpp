// Real files from public projects (read from the shared corpus, never
// committed): imported, exported again in their format, checked by the
// format's own tools, and read back to the same keys and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/import/analysis/FileVersionAnalyzer.h"
#include "Tavrine/import/analysis/LineEndingAnalyzer.h"
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "platform/json/ParseJson.h"

namespace tavrine::corpus_round_trip_tests {
namespace corpus_round_trip_tests {

using namespace tavrine::test;
namespace fs = std::filesystem;

// Runs a checker as a shell command with the written file as its last argument; exit status 0
// means accepted. A rejection adds a test failure with the tool's own output and also returns
// false, so a caller that wraps the call in EXPECT_TRUE reports it a second time, along with the
// text it streams.
bool toolAccepts(const std::string& tool, const std::string& text, const std::string& extension) {
  const auto dir = makeTempDir();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the tool opens it. Binary mode keeps the line endings exactly as the exporter
  // wrote them.
  std::ofstream(dir / ("out" + extension), std::ios::binary) << text;
  // Standard output is redirected first and standard error then joined to it; in the other order
  // the error messages would miss the log that is shown on failure.
  const std::string command = tool + " " + (dir / ("out" + extension)).string() + " >" + (dir / "log").string() + " 2>&1";
  const bool ok = std::system(command.c_str()) == 0;
  if (!ok) ADD_FAILURE() << readFile(dir / "log");
  return ok;
}

// One format of the corpus: which folder holds its files, how they are read, in which format they
// are written again and what checks the result. The importer is held by reference, so the
// importers must outlive the rows; the test declares them first.
struct Row {
  std::string folder;
  SupportedImportFile importFormat;
  SupportedExportFile exportFormat;
  const FormatImporter& importer;
  std::string checker;  // the format's own tool, or empty
  std::string extension;
};

// Wraps bytes for an import, in the same way for a corpus file and for its export. Version and
// line ending are detected from the bytes themselves, whereas the placeholder and plural styles
// come from the caller, who passes those of the export options, so that both imports read with the
// conventions the export writes.
ImportFileViewModel fileOf(std::string bytes, SupportedImportFile format, SupportedPlaceholderPattern placeholders,
                           SupportedPluralHandling plurals) {
  // A string catalog names its languages inside, so it gets no file language; files of the other
  // formats are read as German. The bytes are moved away here, which is why the analyzers below
  // look at the contents of the new file object.
  auto file = importFile(std::move(bytes), format, format == SupportedImportFile::xcodeStringCatalog
                                                       ? std::nullopt
                                                       : std::optional<std::string>("de"));
  file.fileSpecs.fileVersion = FileVersionAnalyzerImpl().analyze(format, file.fileContents);
  file.fileSpecs.newLine = LineEndingAnalyzerImpl().analyze(format, file.fileContents);
  file.fileSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::fileIsNotExportedFromUnreal;
  file.fileSpecs.placeHolderPattern = placeholders;
  file.fileSpecs.pluralHandling = plurals;
  return file;
}

// Takes a corpus file through import, German export, the tool's check and a second import, then
// looks up each key of the first import in the second. Real files bring combinations nobody would
// think of writing down; the fixtures further down state their expected values outright.
TEST(CorpusRoundTrip, RealFilesComeBackFromTheirExport) {
  const auto corpus = corpusDir();
  if (!corpus) GTEST_SKIP() << "corpus not present";
  const StringsFileImporter strings;
  const StringsDictFileImporter stringsDict;
  const StringCatalogImporter catalog;
  const AndroidXmlFileImporter android;
  const PoFileImporter po;
  const ResourcesFileImporter resources;
  const CsvAndJsonFileImporter json;
  // A missing tool leaves the checker empty and switches off that check alone; the comparison of
  // keys still runs. The two JSON rows name python3 without asking first, so it has to be
  // installed where the corpus is present.
  const bool haveXmllint = tavrine::test::haveTool("xmllint");
  const bool haveMsgfmt = tavrine::test::haveTool("msgfmt");
  // Files of plural rules are exported as .strings because that export puts plural keys into a
  // companion .stringsdict. The last member is the extension the exported file gets when it is
  // handed to the checker.
  const std::vector<Row> rows{
      {"strings", SupportedImportFile::appleStrings, SupportedExportFile::appleStrings, strings, "", ".strings"},
      {"stringsdict", SupportedImportFile::appleStringsDict, SupportedExportFile::appleStrings, stringsDict,
       haveXmllint ? "xmllint --noout --nonet" : "", ".stringsdict"},
      {"xcstrings", SupportedImportFile::xcodeStringCatalog, SupportedExportFile::xcodeStringCatalog, catalog,
       "python3 -m json.tool", ".json"},
      {"android", SupportedImportFile::androidXmlStrings, SupportedExportFile::androidXml, android,
       haveXmllint ? "xmllint --noout --nonet" : "", ".xml"},
      {"po", SupportedImportFile::poFile, SupportedExportFile::unrealEnginePo, po,
       haveMsgfmt ? "msgfmt --check -o /dev/null" : "", ".po"},
      {"resx", SupportedImportFile::resourcesFile, SupportedExportFile::visualStudioResources, resources,
       haveXmllint ? "xmllint --noout --nonet" : "", ".resw"},
      {"json", SupportedImportFile::json, SupportedExportFile::json, json, "python3 -m json.tool", ".json"},
  };
  // English is the base language and German the single additional one. The files with one language
  // are read as German, so the texts compared later are German values.
  auto context = importContext("en");
  context.additionalLanguages = {language("de")};
  std::size_t compared = 0;
  for (const auto& row : rows) {
    if (!fs::exists(*corpus / row.folder)) continue;
    // The options are made before the files are read, since the first import already needs their
    // placeholder and plural styles. The line ending is fixed so that the output does not depend
    // on the format's default.
    auto options = defaultExportOptions(row.exportFormat);
    options.newLine = NewLine::unixStyle;
    // Nested JSON objects are written back nested.
    if (row.exportFormat == SupportedExportFile::json) options.delimiterOption = DelimiterOption::hasDelimiter(".");
    // Every regular file below the folder is tried, whatever its extension; the trace puts its
    // path into each failure message.
    for (const auto& entry : fs::recursive_directory_iterator(*corpus / row.folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      const auto first = row.importer.importFiles(
          {fileOf(bytes.str(), row.importFormat, options.placeHolderPattern, options.pluralHandling)}, context);
      if (first.convertedKeys.empty()) continue;  // rejected or empty: the importer's tests cover it
      // A project holds one key per name; the import's duplicates are merged before they are saved.
      std::map<std::string, TranslationKeyViewModel> unique;
      // A later key replaces an earlier one of the same id, and the map hands the keys on sorted
      // by id, not in file order.
      for (const auto& key : first.convertedKeys) unique.insert_or_assign(key.id, key);
      std::vector<TranslationKeyViewModel> keys;
      for (auto& [id, key] : unique) keys.push_back(std::move(key));

      ProjectViewModel project;
      project.id = "p";
      project.name = "Corpus";
      project.baseLanguage = language("en");
      project.additionalLanguages = {language("de")};
      MasterFileExporterImpl exporter;
      // German is the only export target. Both the generated files and the expected count below
      // follow from this configuration, so it comes first.
      exporter.configure(project, keys, {language("de")}, row.exportFormat, options, {});
      std::vector<SerializedExportFile> files;
      try {
        files = exporter.generateExportFiles(nullptr);
      } catch (const ExportError& e) {
        // Only values PO cannot hold may stop an export.
        EXPECT_EQ(row.exportFormat, SupportedExportFile::unrealEnginePo) << e.what();
        continue;
      }
      // The count announced from the configuration has to match what was generated; a companion
      // .stringsdict is a file of its own in this list.
      EXPECT_EQ(files.size(), exporter.expectedFileCount());
      FileImportResult second;
      for (const auto& generated : files) {
        // The output sits in one of two members: dataContent is taken first, then
        // serializedContent, and a file with neither counts as empty text.
        const auto text = generated.dataContent.value_or(generated.serializedContent.value_or(""));
        // A file that names an associated export file is the .stringsdict written beside a
        // .strings file. From here on it is treated by that format and not by the row's.
        const bool companion = generated.associatedExportFile.has_value();
        // In the .strings export only companions are checked, since the plain file is no XML. An
        // empty checker turns the check off; for the row of plural rules that is so when xmllint
        // is missing, and the fixed xmllint command in the next line is then not reached.
        if (!row.checker.empty() && (companion || row.exportFormat != SupportedExportFile::appleStrings)) {
          EXPECT_TRUE(toolAccepts(companion ? "xmllint --noout --nonet" : row.checker, text,
                                  companion ? ".stringsdict" : row.extension))
              << text.substr(0, 2000);
        }
        const auto format = companion ? SupportedImportFile::appleStringsDict : row.importFormat;
        const auto& importer = companion ? static_cast<const FormatImporter&>(stringsDict) : row.importer;
        auto part = importer.importFiles({fileOf(text, format, options.placeHolderPattern, options.pluralHandling)}, context);
        // The keys of the generated files are pooled, because one export can divide them between a
        // .strings file and its companion; a key is then looked up across both.
        for (auto& key : part.convertedKeys) second.convertedKeys.push_back(std::move(key));
      }
      // Texts compare as the file writes them: the export normalises
      // placeholders to its style ("%lu" is written "%d").
      const BaseFileGeneratorImpl base;
      const auto germanForms = pluralForms(language("de").baseLanguage);
      for (const auto& key : keys) {
        const auto* again = findKey(second, key.id);
        // The result is dereferenced below, so a lost key has to stop here, and with ASSERT it
        // ends the whole test.
        ASSERT_NE(again, nullptr) << key.id;
        // A catalog carries plurality per localization: a key without German values cannot.
        const bool hasGerman = std::any_of(key.translationValues.begin(), key.translationValues.end(),
                                           [](const auto& value) { return value.second.localeId == "de"; });
        if (hasGerman || row.exportFormat != SupportedExportFile::xcodeStringCatalog) {
          EXPECT_EQ(again->isPlural, key.isPlural) << key.id;
        }
        if (row.exportFormat == SupportedExportFile::unrealEnginePo) {
          // Every comment comes back as its own kind, and every reference with it.
          EXPECT_EQ(again->description.string, key.description.string) << key.id;
          for (const char* attribute : {"translator_comment", "source_code_ref"}) {
            // An attribute absent on one side compares as empty text: missing in both passes,
            // missing in one passes only if the other is empty.
            const auto was = key.customAttributes().find(attribute);
            const auto is = again->customAttributes().find(attribute);
            EXPECT_EQ(is == again->customAttributes().end() ? "" : is->second,
                      was == key.customAttributes().end() ? "" : was->second)
                << key.id << " " << attribute;
          }
        }
        for (const auto& [id, value] : key.translationValues) {
          // Only German values, and only in the categories German has.
          if (value.localeId != "de" ||
              std::find(germanForms.begin(), germanForms.end(), value.pluralForm) == germanForms.end()) {
            continue;
          }
          // A value must come back under the same id, not merely with the same text somewhere in
          // the key.
          const auto it = again->translationValues.find(id);
          ASSERT_NE(it, again->translationValues.end()) << key.id << " " << id;
          EXPECT_EQ(base.convertPlaceholders(it->second.phrase.string, options),
                    base.convertPlaceholders(value.phrase.string, options))
              << key.id << " " << id;
          ++compared;
        }
      }
    }
  }
  // Guards against a run that proves nothing: if the folders were absent or the files rejected,
  // the loops would end without a single comparison and the test would pass.
  EXPECT_GT(compared, 0u);
}


// Small files, one way of losing what a file means each: the first import
// must give exactly the values the file means (no more, no fewer), and the
// file written from those keys must read back to them again.
namespace xml_and_json {

// One small file and what it means. Members with defaults may be left off the end of a row, so a
// row lists no more than it needs, by position. The values must be complete for the file's
// language, as they are compared as a whole set and not searched.
struct Fixture {
  std::string name;
  SupportedImportFile importFormat;
  SupportedExportFile exportFormat;
  std::string file;
  std::vector<std::array<std::string, 3>> values = {};  // key, plural form, text: every value of the file's language
  std::set<std::string> plural = {};                    // the plural keys
  int skipped = 0;                                 // entries of the file that are no keys
  std::string locale = "de";
  std::map<std::string, std::string> attributes = {};  // "key attribute" -> value, kept through the round trip
  std::string written = "";                            // a text the exported file holds
  // Left at notApplicable, the version from the default export options stays in force.
  SupportedFileVersion exportVersion = SupportedFileVersion::notApplicable;
};

using Meaning = std::set<std::array<std::string, 3>>;

// Reduces keys to what the test compares: triples of key id, plural form and text in one language.
// As a set it ignores order but not surplus, so a value the importer made up fails the comparison
// just as a lost one does.
Meaning meaningOf(const std::vector<TranslationKeyViewModel>& keys, const std::string& locale) {
  Meaning out;
  for (const auto& key : keys) {
    for (const auto& [id, value] : key.translationValues) {
      if (value.localeId == locale) out.insert({key.id, std::string(toRaw(value.pluralForm)), value.phrase.string});
    }
  }
  return out;
}

// Plurality is compared apart from the texts because a triple cannot show it: a text under "one"
// may belong to a singular key as well as to a plural one.
std::set<std::string> pluralKeysOf(const std::vector<TranslationKeyViewModel>& keys) {
  std::set<std::string> out;
  for (const auto& key : keys) {
    if (key.isPlural) out.insert(key.id);
  }
  return out;
}

// Declares the xliff prefix that the first fixture's g element uses; without it the file would not
// be well-formed for a parser that knows namespaces. The root element is left open here and closed
// by the lambda in fixtures().
const std::string androidHead = "<resources xmlns:xliff=\"urn:oasis:names:tc:xliff:document:1.2\">";
// The XML comment contains a sample data entry, Name1. No fixture expects that key or counts it as
// skipped, so an importer that read inside comments would fail. The root is left open, and each
// row adds the closing tag itself.
const std::string resxHead =
    "<root><!--\n    Microsoft ResX Schema\n    Example:\n    <data name=\"Name1\"><value>this is my long "
    "string</value><comment>this is a comment</comment></data>\n  -->"
    "<resheader name=\"resmimetype\"><value>text/microsoft-resx</value></resheader>"
    "<resheader name=\"version\"><value>2.0</value></resheader>";
// `version` is the whole attribute with its leading blank, so an empty string drops the attribute
// from the root. Together with the namespace argument this lets the same frame serve as 1.1, as
// 1.2 and as a file that states no version.
std::string xliff12(const std::string& units, const std::string& version = " version=\"1.2\"",
                    const std::string& space = "urn:oasis:names:tc:xliff:document:1.2") {
  return "<xliff" + version + " xmlns=\"" + space + "\"><file original=\"f\" source-language=\"en\" " +
         "target-language=\"de\"><body>" + units + "</body></file></xliff>";
}
// Version 2.0 names the languages on the root as srcLang and trgLang and puts the units directly
// into the file element, unlike the 1.x frame above.
std::string xliff20(const std::string& units) {
  return "<xliff version=\"2.0\" xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" srcLang=\"en\" trgLang=\"de\">"
         "<file id=\"f\">" + units + "</file></xliff>";
}

// Rows come about in two steps: the row itself gives the file and its values, and the lines after
// it add attributes, plural keys and expected output where needed, through an index, a named
// fixture or rows.back().
std::vector<Fixture> fixtures() {
  using I = SupportedImportFile;
  using E = SupportedExportFile;
  // Wraps entries into a whole Android file and leaves the set of plural keys empty; rows with
  // plurals get theirs further down.
  const auto android = [](std::string name, std::string entries, std::vector<std::array<std::string, 3>> values) {
    return Fixture{std::move(name), I::androidXmlStrings, E::androidXml, androidHead + entries + "</resources>",
                   std::move(values), {}};
  };
  // Phrases hold placeholders in square brackets, so "%d Datei" in a file is "[%d] Datei" here,
  // and a singular text is stored under "one". Unquoted white space collapses and is trimmed at
  // the ends, so the text broken over two lines becomes "two lines", while the quoted "two  spaces
  // " keeps both inner blanks and the last one. In the text with "stop " in quotes, the quoted
  // blank and the one after it both survive, giving two.
  std::vector<Fixture> rows{
      android("android inline markup",
              "<string name=\"m\">Hello <xliff:g id=\"name\">%1$s</xliff:g>, <b>bold</b> <a href=\"https://x.org/?a=1&amp;b=2\">link</a></string>",
              {{"m", "one", "Hello <xliff:g id=\"name\">[%1$s]</xliff:g>, <b>bold</b> <a href=\"https://x.org/?a=1&amp;b=2\">link</a>"}}),
      android("android CDATA and escaped markup",
              "<string name=\"c\"><![CDATA[<a href=\\\"x\\\">Link</a> & more]]></string>"
              "<string name=\"h\">&lt;b&gt;Bold&lt;/b&gt; &amp; more</string>",
              {{"c", "one", "<a href=\"x\">Link</a> & more"}, {"h", "one", "<b>Bold</b> & more"}}),
      android("android escaped markup that reads as markup",
              "<string name=\"h\">&lt;b&gt;Bold&lt;/b&gt;</string><plurals name=\"p\"><item quantity=\"one\">"
              "<![CDATA[<i>%d</i> Datei]]></item><item quantity=\"other\">%d Dateien</item></plurals>",
              {{"h", "one", "<b>Bold</b>"}, {"p", "one", "<i>[%d]</i> Datei"}, {"p", "other", "[%d] Dateien"}}),
      android("android quoting, white space and escapes",
              "<string name=\"q\">\"Loading content\"</string><string name=\"l\">\" leading space\"</string>"
              "<string name=\"w\">\n  two\n   lines  </string><string name=\"t\">\"two  spaces \"</string>"
              "<string name=\"e\">\\n\\t\\'\\\"\\@\\?\\u00e9 \\\\</string>"
              "<string name=\"i\">Don\\'t <b>\"stop \" me</b> \\u0041</string>"
              "<string name=\"r\">@string/other</string><string name=\"a\">\\@home</string>",
              {{"q", "one", "Loading content"},
               {"l", "one", " leading space"},
               {"w", "one", "two lines"},
               {"t", "one", "two  spaces "},
               {"e", "one", "\n\t'\"@?\xC3\xA9 \\"},
               {"i", "one", "Don't <b>stop  me</b> A"},
               {"r", "one", "@string/other"},
               {"a", "one", "@home"}}),
      android("android plural quantities", "<plurals name=\"p\"><item quantity=\"one\">%d Datei</item>"
              "<item quantity=\"other\">%d Dateien</item></plurals><plurals name=\"z\"><item quantity=\"zero\">keine</item>"
              "<item quantity=\"other\">%d</item></plurals>",
              {{"p", "one", "[%d] Datei"}, {"p", "other", "[%d] Dateien"}, {"z", "zero", "keine"}, {"z", "other", "[%d]"}}),
      android("android translatable", "<string name=\"app\" translatable=\"false\">Tavrine</string>",
              {{"app", "one", "Tavrine"}}),
  };
  // From here to index 5 the rows are addressed by position, so a fixture inserted among those
  // above would shift these lines to the wrong rows. Writing drops the brackets around the
  // placeholder but keeps the g element and the markup after it.
  rows[0].written = "<xliff:g id=\"name\">%1$s</xliff:g>, <b>bold</b>";
  // Character data is stored as such; the export writes it as CDATA again.
  rows[1].attributes = {{"c android_character_data", ""}, {"h android_character_data", ""}};
  rows[1].written = "&lt;a href=\\\"x\\\"&gt;Link&lt;/a&gt; &amp; more";
  // Decoded, these texts look exactly like real markup, so text alone could not tell a bold
  // element from characters that merely spell one. The mark keeps the two apart; it is set for
  // entities and for CDATA alike, and with it the plural item goes out as CDATA again.
  rows[2].attributes = {{"h android_character_data", "true"}, {"p android_character_data", "true"}};
  rows[2].written = "<item quantity=\"one\"><![CDATA[<i>%d</i> Datei]]></item>";
  rows[2].plural = {"p"};
  // Key z has a "zero" item, a category German itself does not use; it has to survive because the
  // file states it.
  rows[4].plural = {"p", "z"};
  // An entry marked as not translatable is still imported as a key, with the flag as its
  // attribute, and the export has to write the flag again.
  rows[5].attributes = {{"app translatable", "false"}};
  rows[5].written = "translatable=\"false\"";
  // French is used because German has no "many" category. The locale set below serves as the
  // language of the file, the project's additional language and the export target.
  auto french = android("android French many",
                        "<plurals name=\"p\"><item quantity=\"one\">%d fichier</item><item quantity=\"many\">%d de "
                        "fichiers</item><item quantity=\"other\">%d fichiers</item></plurals>",
                        {{"p", "one", "[%d] fichier"}, {"p", "many", "[%d] de fichiers"}, {"p", "other", "[%d] fichiers"}});
  french.locale = "fr";
  french.plural = {"p"};
  rows.push_back(french);

  // Five entries give two keys. Icon is a file reference, Blob has a mimetype and the third
  // skipped one has a name starting with ">>". Typed has a type as well, but System.String is
  // text, so a type alone does not rule an entry out.
  rows.push_back({"resx typed entries, designer names and the header sample", I::resourcesFile,
                  E::visualStudioResources,
                  resxHead + "<data name=\"Text\" xml:space=\"preserve\"><value>Hallo</value></data>"
                             "<data name=\"Icon\" type=\"System.Resources.ResXFileRef, System.Windows.Forms\">"
                             "<value>icon.png;System.Drawing.Bitmap</value></data>"
                             "<data name=\"Blob\" mimetype=\"application/x-microsoft.net.object.binary.base64\">"
                             "<value>AAEAAAD/</value></data>"
                             "<data name=\"&gt;&gt;Button.Name\"><value>Button</value></data>"
                             "<data name=\"Typed\" type=\"System.String, mscorlib\"><value>Text</value></data></root>",
                  {{"Text", "one", "Hallo"}, {"Typed", "one", "Text"}},
                  {},
                  3});

  // xml:space decides: with preserve the trailing blank of "Weiter " belongs to the text, without
  // it "  x  " is trimmed to "x".
  rows.push_back({"resx spaces kept where the file says so", I::resourcesFile, E::visualStudioResources,
                  resxHead + "<data name=\"T\" xml:space=\"preserve\"><value>Weiter </value></data>"
                             "<data name=\"U\"><value>  x  </value></data></root>",
                  {{"T", "one", "Weiter "}, {"U", "one", "x"}}});
  rows.back().written = "<value>Weiter </value>";
  // Plural values carry a message that is one plural block of the language's
  // categories with its count; any other message stays one value, and an
  // exported message keeps its argument's name.
  rows.push_back({"resx ICU messages", I::resourcesFile, E::visualStudioResources,
                  resxHead + "<data name=\"n\"><value>{n, plural, one {one file} other {{n} files}}</value></data>"
                             "<data name=\"two\"><value>{0, plural, one {# file} other {# files}} in "
                             "{1, plural, one {# folder} other {# folders}}</value></data>"
                             "<data name=\"zero\"><value>{count, plural, =0 {none} other {# files}}</value></data></root>",
                  {{"n", "one", "one file"},
                   {"n", "other", "[%d:n] files"},
                   {"two", "one", "{0, plural, one {# file} other {# files}} in {1, plural, one {# folder} other {# folders}}"},
                   {"zero", "one", "{count, plural, =0 [{none}] other {# files}}"}},
                  {"n"}});
  // The count sits in the phrase as "[%d:n]"; the name after the colon is what the export needs to
  // write {n} again. The second message has two plural blocks and the third an "=0" case, so
  // neither is split into categories and each stays one value under "one".
  rows.back().written = "<value>{n, plural, one {one file} other {{n} files}}</value>";
  // Names are joined with "." along the path, the delimiter the test also sets for the export. Key
  // p has only category names as members and becomes a plural; q has "note" beside "one" and so
  // yields the two keys q.one and q.note.
  Fixture nested{"json nested objects", I::json, E::json,
                 R"({"a": {"b": "x", "c": {"d": "y"}}, "e": "z", "p": {"one": "%d Datei", "other": "%d Dateien"},)"
                 R"( "q": {"one": "eins", "note": "n"}})",
                 {{"a.b", "one", "x"}, {"a.c.d", "one", "y"}, {"e", "one", "z"}, {"p", "one", "[%d] Datei"},
                  {"p", "other", "[%d] Dateien"}, {"q.one", "one", "eins"}, {"q.note", "one", "n"}},
                 {"p"}};
  // The member is expected under its short name, inside its own object; a flat export would write
  // "a.c.d" as the name and miss this text.
  nested.written = "\"d\" : \"y\"";
  rows.push_back(nested);
  // The number and the boolean are the two skipped members. The array is not skipped: its text
  // becomes the key l[0].
  rows.push_back({"json members that are no texts", I::json, E::json, R"({"t": "x", "n": 5, "b": true, "l": ["a"]})",
                  {{"t", "one", "x"}, {"l[0]", "one", "a"}}, {}, 2});
  // Array positions go into the key in brackets, giving messages[0].id. The empty array produces
  // no key and is not counted as skipped either.
  rows.push_back({"json arrays", I::json, E::json, R"({"messages": [{"id": "a", "text": "x"}, "y"], "e": []})",
                  {{"messages[0].id", "one", "a"}, {"messages[0].text", "one", "x"}, {"messages[1]", "one", "y"}}});
  // Bracketed positions have to turn into an array again, not into members named after them; the
  // expected text also pins the layout at two spaces per level.
  rows.back().written = "\"messages\" : [\n    {\n      \"id\" : \"a\",";

  rows.push_back({"xliff 1.1", I::xliff, E::unityXliff,
                  xliff12("<trans-unit id=\"a\"><source>A</source><target>\xC3\x84</target></trans-unit>", " version=\"1.1\"",
                          "urn:oasis:names:tc:xliff:document:1.1"),
                  {{"a", "one", "\xC3\x84"}}});
  // With the version attribute gone, the namespace is the one place that still says 1.1.
  rows.push_back({"xliff 1.1 without a version", I::xliff, E::unityXliff,
                  xliff12("<trans-unit id=\"a\"><source>A</source><target>B</target></trans-unit>", "",
                          "urn:oasis:names:tc:xliff:document:1.1"),
                  {{"a", "one", "B"}}});
  // A text with inline elements is kept as markup, so its ampersand stays an entity; unit b has
  // none and is decoded to plain characters. The marker of type term stays in the text like the
  // other inline elements, unlike the segment markers in the next fixture.
  rows.push_back({"xliff 1.2 inline elements", I::xliff, E::unityXliff,
                  xliff12("<trans-unit id=\"a\"><source>Hello <g id=\"1\">world</g></source><target>Hallo <g id=\"1\">"
                          "Welt</g><x id=\"2\"/> &amp; <bx id=\"3\"/>mehr<ex id=\"3\"/> <mrk mtype=\"term\">Begriff</mrk>"
                          "</target></trans-unit><trans-unit id=\"b\"><source>x</source><target>a &lt;b&gt;</target>"
                          "</trans-unit>"),
                  {{"a", "one", "Hallo <g id=\"1\">Welt</g><x id=\"2\"/> &amp; <bx id=\"3\"/>mehr<ex id=\"3\"/> "
                                "<mrk mtype=\"term\">Begriff</mrk>"},
                   {"b", "one", "a <b>"}}});
  // Kept markup must go out as elements again; escaping it once more would turn the g element into
  // visible text.
  rows.back().written = "<target>Hallo <g id=\"1\">Welt</g><x id=\"2\"/>";
  // Markers of type seg merely divide the text, so they vanish, while their contents, the blank
  // between them and the nested g element stay. The two segments join to one sentence after the
  // other in a single value.
  rows.push_back({"xliff 1.2 segment markers", I::xliff, E::unityXliff,
                  xliff12("<trans-unit id=\"s\"><source>Hello. Bye.</source><seg-source><mrk mtype=\"seg\" mid=\"1\">Hello."
                          "</mrk> <mrk mtype=\"seg\" mid=\"2\">Bye.</mrk></seg-source><target><mrk mtype=\"seg\" mid=\"1\">"
                          "Hallo.</mrk> <mrk mtype=\"seg\" mid=\"2\">Tsch\xC3\xBCss <g id=\"1\">jetzt</g>.</mrk></target>"
                          "</trans-unit>"),
                  {{"s", "one", "Hallo. Tsch\xC3\xBCss <g id=\"1\">jetzt</g>."}}});
  // One unit gives one value: the segment targets are joined with the ignorable between them, so
  // "Hallo." is followed by a blank and then by the second target. The ignorable has no target, so
  // that blank comes from its source.
  Fixture segments{"xliff 2.0 segments, ignorables and inline elements", I::xliff, E::unityXliff,
                   xliff20("<unit id=\"s\"><segment><source>Hello.</source><target>Hallo.</target></segment><ignorable>"
                           "<source> </source></ignorable><segment><source>Bye.</source><target>Tsch\xC3\xBCss.</target>"
                           "</segment></unit><unit id=\"i\"><segment><source>Hello <pc id=\"1\">world</pc></source>"
                           "<target>Hallo <pc id=\"1\">Welt</pc><ph id=\"2\"/></target></segment></unit>"),
                   {{"s", "one", "Hallo. Tsch\xC3\xBCss."}, {"i", "one", "Hallo <pc id=\"1\">Welt</pc><ph id=\"2\"/>"}}};
  // The pc element belongs to 2.0, so the export has to use that version as well.
  segments.exportVersion = SupportedFileVersion::version2_0;
  segments.written = "<target>Hallo <pc id=\"1\">Welt</pc><ph id=\"2\"/></target>";
  rows.push_back(segments);
  return rows;
}

}  // namespace xml_and_json

// Each fixture is read, compared with its stated meaning, exported and read again for the same
// comparison. Checking the first import on its own matters: a loss there would be carried through
// the export, and the two imports would agree with each other.
TEST(CorpusRoundTrip, SmallFilesKeepTheirMeaning) {
  using namespace xml_and_json;
  const AndroidXmlFileImporter android;
  const ResourcesFileImporter resources;
  const CsvAndJsonFileImporter json;
  const XliffFileImporter xliff;
  // The return type is spelled out because the branches return different classes, from which no
  // common type could be deduced. The references point to the locals above. JSON is the default
  // branch, so a fixture in a further format needs a case of its own.
  const auto importerOf = [&](SupportedImportFile format) -> const FormatImporter& {
    switch (format) {
      case SupportedImportFile::androidXmlStrings: return android;
      case SupportedImportFile::resourcesFile: return resources;
      case SupportedImportFile::xliff: return xliff;
      default: return json;
    }
  };
  const bool haveXmllint = tavrine::test::haveTool("xmllint");
  for (const auto& row : fixtures()) {
    SCOPED_TRACE(row.name);
    auto options = defaultExportOptions(row.exportFormat);
    options.newLine = NewLine::unixStyle;
    if (row.exportFormat == SupportedExportFile::json) options.delimiterOption = DelimiterOption::hasDelimiter(".");
    if (row.exportVersion != SupportedFileVersion::notApplicable) options.fileVersion = row.exportVersion;
    auto context = importContext("en");
    context.additionalLanguages = {language(row.locale)};
    // Reads the original and the exported text alike: the version is detected from the bytes, the
    // placeholder and plural styles come from the export's options. Options and context are
    // captured by reference, so they need their final values before the first call.
    const auto read = [&](const std::string& bytes) {
      auto file = importFile(bytes, row.importFormat, row.locale);
      file.fileSpecs.fileVersion = FileVersionAnalyzerImpl().analyze(row.importFormat, bytes);
      file.fileSpecs.placeHolderPattern = options.placeHolderPattern;
      file.fileSpecs.pluralHandling = options.pluralHandling;
      return importerOf(row.importFormat).importFiles({file}, context);
    };
    // The status must state as many imported keys as were actually returned, so a wrong count
    // fails even if the values are right. The skipped count is a parameter because it differs
    // between the two reads.
    const auto expectMeaning = [&](const FileImportResult& result, int skipped) {
      EXPECT_EQ(result.importedFiles.at(0).status,
                ImportFileStatus::imported(static_cast<int>(result.convertedKeys.size()), skipped));
      EXPECT_EQ(meaningOf(result.convertedKeys, row.locale), Meaning(row.values.begin(), row.values.end()));
      EXPECT_EQ(pluralKeysOf(result.convertedKeys), row.plural);
      for (const auto& [where, value] : row.attributes) {
        // The part before the first blank is the key and the rest the attribute, as in "app
        // translatable"; a key listed this way must hold no blank.
        const auto space = where.find(' ');
        const auto* key = findKey(result, where.substr(0, space));
        // Inside a lambda ASSERT leaves the lambda and not the test: the remaining attributes of
        // this fixture are passed over and the test goes on.
        ASSERT_NE(key, nullptr) << where;
        EXPECT_EQ(customAttribute(*key, where.substr(space + 1)), value) << where;
      }
    };
    const auto first = read(row.file);
    expectMeaning(first, row.skipped);

    ProjectViewModel project;
    project.id = "p";
    project.name = "Fixtures";
    project.baseLanguage = language("en");
    project.additionalLanguages = {language(row.locale)};
    MasterFileExporterImpl exporter;
    exporter.configure(project, first.convertedKeys, {language(row.locale)}, row.exportFormat, options, {});
    const auto files = exporter.generateExportFiles(nullptr);
    // An ASSERT would end the test at this fixture. Recording the failure and moving on lets the
    // remaining ones run, and files[0] is not touched when there is no file.
    if (files.size() != 1) {
      ADD_FAILURE() << files.size() << " files written";
      continue;
    }
    const auto text = files[0].dataContent.value_or(files[0].serializedContent.value_or(""));
    if (!row.written.empty()) {
      EXPECT_NE(text.find(row.written), std::string::npos) << text;
    }
    // The other formats of these fixtures are all XML, so one tool covers them.
    if (haveXmllint && row.exportFormat != SupportedExportFile::json) {
      EXPECT_TRUE(toolAccepts("xmllint --noout --nonet", text, ".xml")) << text;
    }
    // No entry may be skipped now: what the first import skipped never became a key, so it should
    // not be in the exported file.
    expectMeaning(read(text), 0);
  }
}

// Small files of the Apple formats and PO, each showing one way a file's
// meaning was lost: imported, the keys compared with what the file means,
// exported in the format, checked by its tool, and read back to the same.
namespace apple_and_po {

// The meaning covers the languages of the file together, with descriptions, plural flags and
// variants, because a catalog carries several languages at once. The last two members are plain
// fragments that the joined output must or must not contain; left empty, they ask for nothing.
struct Fixture {
  std::string name;
  SupportedImportFile importFormat;
  SupportedExportFile exportFormat;
  std::string locale;  // the file's language; empty for a catalog
  std::vector<std::string> targets;
  std::string file;
  // "key|locale|form" -> text for every value, "|variant" after it for a variant;
  // "key#description", "key#plural".
  std::map<std::string, std::string> meaning;
  std::vector<std::string> exportHas = {};
  std::vector<std::string> exportLacks = {};
};

// Flattens keys into one map that can be compared in a single step. A variant adds a fourth part
// to the name, so "files|en|other|device:mac" stands beside "files|en|other" and neither hides the
// other.
std::map<std::string, std::string> meaningOf(const std::vector<TranslationKeyViewModel>& keys) {
  std::map<std::string, std::string> out;
  for (const auto& key : keys) {
    const std::string& name = key.key.string.empty() ? key.id : key.key.string;  // a long name's id is bounded
    for (const auto& [id, value] : key.translationValues) {
      out[name + "|" + value.localeId + "|" + std::string(toRaw(value.pluralForm)) +
          (value.variant.empty() ? "" : "|" + value.variant.str())] = value.phrase.string;
    }
    // Description and plural flag are entered just when present, so a fixture that does not list
    // them states that there must be none.
    if (!key.description.string.empty()) out[name + "#description"] = key.description.string;
    if (key.isPlural) out[name + "#plural"] = "yes";
  }
  return out;
}

// The body goes in as it is, so callers pass finished elements with their text already escaped.
std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + body + "</dict>\n</plist>\n";
}

// Writes one variable of a plural rule as a key with its dict. The type is the bare specifier, "d"
// or "ld" without the percent sign, and the forms follow in the given order.
std::string pluralVariable(const std::string& name, const std::string& type,
                           const std::vector<std::pair<std::string, std::string>>& forms) {
  std::string out = "<key>" + name + "</key><dict><key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>"
                    "<key>NSStringFormatValueTypeKey</key><string>" + type + "</string>";
  for (const auto& [form, text] : forms) out += "<key>" + form + "</key><string>" + text + "</string>";
  return out + "</dict>";
}

// The lambdas below build catalog JSON by joining text, which keeps the nested rows readable. Rows
// follow the member order of Fixture, with the fragments the output must have before those it must
// lack.
std::vector<Fixture> fixtures() {
  using I = SupportedImportFile;
  using E = SupportedExportFile;
  // Nothing is escaped here, so state and value must hold no quote or backslash.
  const auto unit = [](const std::string& state, const std::string& value) {
    return R"({"stringUnit":{"state":")" + state + R"(","value":")" + value + R"("}})";
  };
  // The result can stand for a whole localization or for the value of one device, since both have
  // the same shape; the device fixture nests it that way. The forms all get the state
  // "translated".
  const auto plural = [&](const std::vector<std::pair<std::string, std::string>>& forms) {
    std::string out = R"({"variations":{"plural":{)";
    // The comma goes before each form but the first, as JSON allows none at the end.
    for (std::size_t i = 0; i < forms.size(); ++i) out += (i ? "," : "") + ("\"" + forms[i].first + "\":") + unit("translated", forms[i].second);
    return out + "}}}";
  };
  // The source language is fixed to English, so a key without an English localization has its own
  // name as the English text: "Welcome" with German alone is expected as Welcome|en|one, and the
  // export must not write that value into the file.
  const auto catalog = [](const std::string& strings) {
    return R"({"sourceLanguage":"en","version":"1.0","strings":{)" + strings + "}}";
  };
  // PO forms are named through the file's formula: in the Czech one n=1 gives index 0, n=2 to 4
  // index 1 and the rest index 2, hence one, few and other, and "bar" with msgstr[1] alone has
  // just "few". In a device-only localization "other" supplies the plain text; in the fixture
  // without it the iPhone text does, and the Mac text is the variant. Of two variables in a
  // .stringsdict format the first is spread over the plural forms and "%#@folders@" stays in the
  // text. Catalog texts keep their specifiers without brackets.
  return {
      {"catalog: states kept, absent languages not invented", I::xcodeStringCatalog, E::xcodeStringCatalog, "",
       {"en", "de", "fr", "ca"},
       catalog(R"("greet":{"localizations":{"en":)" + unit("translated", "Hello") + R"(,"de":)" +
               unit("needs_review", "Hallo") + R"(,"fr":)" + unit("new", "") + R"(}},)" +
               R"("bye":{"extractionState":"stale","localizations":{"en":)" + unit("translated", "Bye") + "}}"),
       {{"greet|en|one", "Hello"}, {"greet|de|one", "Hallo"}, {"greet|fr|one", ""}, {"bye|en|one", "Bye"}},
       {"\"needs_review\"", "\"new\"", "\"stale\""},
       {"\"ca\""}},
      {"catalog: substitutions with plural variations", I::xcodeStringCatalog, E::xcodeStringCatalog, "", {"en"},
       catalog(R"("files_in":{"localizations":{"en":{"stringUnit":{"state":"translated","value":"%#@files@ in %#@folders@"},)"
               R"("substitutions":{"files":{"argNum":1,"formatSpecifier":"lld","variations":{"plural":{"one":)" +
               unit("translated", "%arg file") + R"(,"other":)" + unit("translated", "%arg files") +
               R"(}}},"folders":{"argNum":2,"formatSpecifier":"lld","variations":{"plural":{"one":)" +
               unit("translated", "%arg folder") + R"(,"other":)" + unit("translated", "%arg folders") + "}}}}}}}"),
       {{"files_in|en|one", "%#@files@ in %#@folders@"},
        {"files_in|en|one|substitution:files", "%arg file"},
        {"files_in|en|other|substitution:files", "%arg files"},
        {"files_in|en|one|substitution:folders", "%arg folder"},
        {"files_in|en|other|substitution:folders", "%arg folders"}},
       {"\"argNum\" : 2", "\"formatSpecifier\" : \"lld\"", "%arg folders"},
       {"extractionState"}},
      {"catalog: only device variations, none of them other", I::xcodeStringCatalog, E::xcodeStringCatalog, "", {"en"},
       catalog(R"("tap":{"localizations":{"en":{"variations":{"device":{"iphone":)" + unit("translated", "Tap") +
               R"(,"mac":)" + unit("translated", "Click") + "}}}}}"),
       {{"tap|en|one", "Tap"}, {"tap|en|one|device:mac", "Click"}},
       {"\"mac\"", "Click", "\"iphone\""}},
      {"catalog: a device-only localization's own text is its other device; devices of a plural key count",
       I::xcodeStringCatalog, E::xcodeStringCatalog, "", {"en", "de"},
       catalog(R"("open":{"localizations":{"en":{"variations":{"device":{"applewatch":)" + unit("translated", "Tap") +
               R"(,"mac":)" + unit("translated", "Click") + R"(,"other":)" + unit("translated", "Touch") +
               R"(}}},"de":{"variations":{"device":{"mac":)" + unit("translated", "Klicken") + R"(,"other":)" +
               unit("translated", "Tippen") + R"(}}}}},"files":{"localizations":{"en":{"variations":{"device":{"mac":)" +
               plural({{"one", "%lld file on the Mac"}, {"other", "%lld files on the Mac"}}) + R"(,"other":)" +
               plural({{"one", "%lld file"}, {"other", "%lld files"}}) + "}}}}}"),
       {{"open|en|one", "Touch"},
        {"open|en|one|device:applewatch", "Tap"},
        {"open|en|one|device:mac", "Click"},
        {"open|de|one", "Tippen"},
        {"open|de|one|device:mac", "Klicken"},
        {"files#plural", "yes"},
        {"files|en|one", "%lld file"},
        {"files|en|other", "%lld files"},
        {"files|en|one|device:mac", "%lld file on the Mac"},
        {"files|en|other|device:mac", "%lld files on the Mac"}},
       {"\"applewatch\"", "%lld files on the Mac"}},
      {"catalog: plain and plural languages, explicit zero, Catalan one", I::xcodeStringCatalog, E::xcodeStringCatalog, "",
       {"en", "de", "ca"},
       catalog(R"("files":{"localizations":{"en":)" + unit("translated", "Files") + R"(,"de":)" +
               plural({{"zero", "Keine Dateien"}, {"one", "%lld Datei"}, {"other", "%lld Dateien"}}) + R"(,"ca":)" +
               plural({{"one", "%lld fitxer"}, {"other", "%lld fitxers"}}) + "}}"),
       {{"files#plural", "yes"},
        {"files|en|other", "Files"},
        {"files|de|zero", "Keine Dateien"},
        {"files|de|one", "%lld Datei"},
        {"files|de|other", "%lld Dateien"},
        {"files|ca|one", "%lld fitxer"},
        {"files|ca|other", "%lld fitxers"}}},
      {"catalog: the key is the source text", I::xcodeStringCatalog, E::xcodeStringCatalog, "", {"en", "de"},
       catalog(R"("Welcome":{"localizations":{"de":)" + unit("translated", "Willkommen") + "}}"),
       {{"Welcome|en|one", "Welcome"}, {"Welcome|de|one", "Willkommen"}},
       {},
       {"\"en\" : {"}},
      {".stringsdict: text around the variable, several variables, explicit zero", I::appleStringsDict, E::appleStrings,
       "de", {"de"},
       plist("<key>greeting</key><dict><key>NSStringLocalizedFormatKey</key><string>Hallo %@, %#@count@</string>" +
             pluralVariable("count", "d", {{"zero", "keine Nachricht"}, {"one", "%d Nachricht"}, {"other", "%d Nachrichten"}}) +
             "</dict><key>pair</key><dict><key>NSStringLocalizedFormatKey</key><string>%#@files@ in %#@folders@</string>" +
             pluralVariable("files", "ld", {{"one", "%d Datei"}, {"other", "%d Dateien"}}) +
             pluralVariable("folders", "ld", {{"one", "%ld Ordner"}, {"other", "%ld Ordnern"}}) + "</dict>"),
       {{"greeting#plural", "yes"},
        {"greeting|de|zero", "Hallo [%@], keine Nachricht"},
        {"greeting|de|one", "Hallo [%@], [%d] Nachricht"},
        {"greeting|de|other", "Hallo [%@], [%d] Nachrichten"},
        {"pair#plural", "yes"},
        {"pair|de|one", "[%d] Datei in %#@folders@"},
        {"pair|de|other", "[%d] Dateien in %#@folders@"}},
       {"<string>Hallo %@, %#@count@</string>", "<string>d</string>", "<string>%ld Ordnern</string>"}},
      {"PO: Czech plurals by the file's formula, header comments, contexts, literals, obsolete entries", I::poFile,
       E::unrealEnginePo, "cs", {"cs"},
       "# Czech translation of the app\n#, fuzzy\nmsgid \"\"\nmsgstr \"\"\n\"Language: cs\\n\"\n"
       "\"Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;\\n\"\n\n"
       "#. toolbar\nmsgctxt \"Menu\"\nmsgid \"Open\"\nmsgstr \"Otev\xC5\x99\xC3\xADt\"\n\n"
       "msgctxt \"File\"\nmsgid \"Save\"\nmsgstr \"Ulo\" \"\xC5\xBEit\"\n\n"
       "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d soubor\"\nmsgstr[1] \"%d soubory\"\nmsgstr[2] \"%d soubor\xC5\xAF\"\n\n"
       "msgid \"bar\"\nmsgid_plural \"bars\"\nmsgstr[1] \"tyče\"\n\n"
       "msgid \"bell\"\nmsgstr \"a\\tb\\ac\\v\"\n\n"
       "#~ msgid \"Old\"\n#~ msgstr \"Star\xC3\xA9\"\n",
       {{"Menu::Open#description", "toolbar"},
        {"Menu::Open|cs|one", "Otev\xC5\x99\xC3\xADt"},
        {"File::Save|cs|one", "Ulo\xC5\xBEit"},
        {"%d file#plural", "yes"},
        {"%d file|cs|one", "[%d] soubor"},
        {"%d file|cs|few", "[%d] soubory"},
        {"%d file|cs|other", "[%d] soubor\xC5\xAF"},
        {"bar#plural", "yes"},
        {"bar|cs|few", "tyče"},
        {"bell|cs|one", "a\tb\ac\v"}},
       {"nplurals=3;", "msgctxt \"Menu\"", "msgctxt \"File\"", "\\a"},
       {"Czech translation", "Old"}},
      {"PO: Hebrew, n=2 picks two", I::poFile, E::unrealEnginePo, "he", {"he"},
       "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);\\n\"\n\n"
       "msgid \"%d day\"\nmsgid_plural \"%d days\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\nmsgstr[2] \"c\"\n",
       {{"%d day#plural", "yes"}, {"%d day|he|one", "a"}, {"%d day|he|two", "b"}, {"%d day|he|other", "c"}},
       {"nplurals=3;"}},
      {"PO: one msgid in two contexts, a long msgid, flags, msgid_plural, specifiers and brackets as written, "
       "a fuzzy entry msgfmt does not check", I::poFile, E::unrealEnginePo, "de", {"de"},
       "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
       "msgctxt \"noun\"\nmsgid \"Open\"\nmsgstr \"Offen\"\n\nmsgctxt \"verb\"\nmsgid \"Open\"\nmsgstr \"\xC3\x96" "ffnen\"\n\n"
       "msgid \"" + std::string(1600, 'h') + "\"\nmsgstr \"Hilfe\"\n\n"
       "#, c-format\nmsgid \"%lu file\"\nmsgid_plural \"%lu files\"\nmsgstr[0] \"%lu Datei\"\nmsgstr[1] \"%lu Dateien\"\n\n"
       "#, c-format\nmsgid \"trap_list[%d] of %ld\"\nmsgstr \"trap_list[%d] von %ld\"\n\n"
       "#, fuzzy\nmsgid \"Line\"\nmsgstr \"Zeile\\n\"\n",
       {{"noun::Open|de|one", "Offen"},
        {"verb::Open|de|one", "\xC3\x96" "ffnen"},
        {std::string(1600, 'h') + "|de|one", "Hilfe"},
        {"%lu file#plural", "yes"},
        {"%lu file|de|one", "[%lu] Datei"},
        {"%lu file|de|other", "[%lu] Dateien"},
        {"trap_list[%d] of %ld|de|one", "trap_list[[%d]] von [%ld]"},
        {"Line|de|one", "Zeile\n"}},
       {"msgctxt \"noun\"\nmsgid \"Open\"", "msgctxt \"verb\"\nmsgid \"Open\"", "msgid \"" + std::string(1600, 'h') + "\"",
        "#, c-format\nmsgid \"%lu file\"\nmsgid_plural \"%lu files\"\nmsgstr[0] \"%lu Datei\"",
        "msgstr \"trap_list[%d] von %ld\"", "#, fuzzy\nmsgid \"Line\"\nmsgstr \"Zeile\\n\""}},
      {"PO: Portuguese msgstr[0] is one, msgstr[1] the others", I::poFile, E::unrealEnginePo, "pt", {"pt"},
       "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
       "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d arquivo\"\nmsgstr[1] \"%d arquivos\"\n",
       // Each form in the one category it is written from: no "many" made up.
       {{"%d file#plural", "yes"}, {"%d file|pt|one", "[%d] arquivo"}, {"%d file|pt|other", "[%d] arquivos"}},
       {"msgstr[0] \"%d arquivo\""}},
      {".stringsdict: plain texts beside plural entries; a format naming no variable is left out", I::appleStringsDict,
       E::appleStrings, "de", {"de"},
       plist("<key>plain</key><string>Hallo %@</string><key>format</key><dict><key>NSStringLocalizedFormatKey</key>"
             "<string>Nur Text</string></dict>"),
       {{"plain|de|one", "Hallo [%@]"}},
       {"\"plain\" = \"Hallo %@\";"},
       {"Nur Text"}},
      {".stringsdict: a position before the variable, without \"$\"", I::appleStringsDict, E::appleStrings, "de", {"de"},
       plist("<key>shared</key><dict><key>NSStringLocalizedFormatKey</key><string>%1#@count@</string>"
             "<key>count</key><dict><key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>"
             "<key>NSStringFormatValueTypeKey</key><string>ld</string>"
             "<key>one</key><string>%2$@ und ein anderer</string>"
             "<key>other</key><string>%2$@ und %1$ld andere</string></dict></dict>"),
       {{"shared#plural", "yes"}, {"shared|de|one", "[%2$@] und ein anderer"}, {"shared|de|other", "[%2$@] und [%1$ld] andere"}},
       {"<string>%1#@count@</string>"},
       {"= \"%1#@count@\";"}},
      {"catalog: a code of the language by likely subtags, written back as it came, nothing added",
       I::xcodeStringCatalog, E::xcodeStringCatalog, "", {"en", "zh_Hant_HK"},
       catalog(R"("k":{"localizations":{"en":)" + unit("translated", "Hello") + R"(,"zh-HK":)" +
               unit("translated", "\xE4\xBD\xA0\xE5\xA5\xBD") + "}}"),
       {{"k|en|one", "Hello"}, {"k|zh_Hant_HK|other", "\xE4\xBD\xA0\xE5\xA5\xBD"}},
       {"\"zh-HK\" : {"},
       {"zh-Hant", "extractionState"}},
  };
}

// Takes a fixture through import, export and second import and compares with the stated meaning
// both times. The project has more languages than any one file, so values made up for absent
// languages are caught by the exact comparison.
TEST(CorpusRoundTrip, AppleAndPoFixturesKeepTheirMeaning) {
  const StringsFileImporter strings;
  const StringsDictFileImporter stringsDict;
  const StringCatalogImporter catalog;
  const PoFileImporter po;
  const bool haveMsgfmt = tavrine::test::haveTool("msgfmt");
  const bool haveXmllint = tavrine::test::haveTool("xmllint");
  // English is not listed because it is the base language. These are the other languages the
  // fixtures name; a fixture in a further one needs it added here, for the import context as well
  // as for the project.
  const std::vector<std::string> languages{"de", "fr", "ca", "cs", "he", "pt", "zh_Hant_HK"};
  auto context = importContext("en");
  for (const auto& locale : languages) context.additionalLanguages.push_back(language(locale));
  // The default branch serves the second read, when the plain texts of a .stringsdict fixture come
  // back from a .strings file.
  const auto importerOf = [&](SupportedImportFile format) -> const FormatImporter& {
    switch (format) {
      case SupportedImportFile::appleStringsDict: return stringsDict;
      case SupportedImportFile::xcodeStringCatalog: return catalog;
      case SupportedImportFile::poFile: return po;
      default: return strings;
    }
  };
  // An empty locale stands for a catalog and is passed on as no language at all. The format is a
  // parameter because the second read may need another one than the fixture's.
  const auto read = [&](const std::string& text, SupportedImportFile format, const std::string& locale) {
    auto file = importFile(text, format, locale.empty() ? std::nullopt : std::optional<std::string>(locale));
    file.fileSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::fileIsNotExportedFromUnreal;
    file.fileSpecs.newLine = NewLine::unixStyle;
    return importerOf(format).importFiles({file}, context);
  };
  for (const auto& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    const auto first = read(fixture.file, fixture.importFormat, fixture.locale);
    EXPECT_EQ(meaningOf(first.convertedKeys), fixture.meaning);

    ProjectViewModel project;
    project.id = "p";
    project.name = "Fixtures";
    project.baseLanguage = language("en");
    for (const auto& locale : languages) project.additionalLanguages.push_back(language(locale));
    std::vector<KnownLanguage> targets;
    // The project holds all the languages, the export just the fixture's targets. A target may be
    // absent from the file, like "ca" in the first fixture, to show that nothing is written for
    // it.
    for (const auto& locale : fixture.targets) targets.push_back(language(locale));
    auto options = defaultExportOptions(fixture.exportFormat);
    options.newLine = NewLine::unixStyle;
    MasterFileExporterImpl exporter;
    exporter.configure(project, first.convertedKeys, targets, fixture.exportFormat, options, {});
    // The output of all files is joined, so a wanted fragment may stand in any of them and an
    // unwanted one is found wherever it is. The keys read back are pooled in the same way.
    std::string exported;
    std::vector<TranslationKeyViewModel> second;
    for (const auto& generated : exporter.generateExportFiles(nullptr)) {
      const auto text = generated.dataContent.value_or(generated.serializedContent.value_or(""));
      exported += text;
      const bool companion = generated.associatedExportFile.has_value();
      // With --check msgfmt also verifies the header and the format strings; the compiled result
      // is thrown away, as the verdict is all that counts.
      if (fixture.exportFormat == SupportedExportFile::unrealEnginePo && haveMsgfmt) {
        EXPECT_TRUE(toolAccepts("msgfmt --check -o /dev/null", text, ".po")) << text;
      }
      if (companion && haveXmllint) {
        EXPECT_TRUE(toolAccepts("xmllint --noout --nonet", text, ".stringsdict")) << text;
      }
      // A .stringsdict's plain texts go to the .strings file beside it.
      const auto format = companion ? SupportedImportFile::appleStringsDict
                          : fixture.importFormat == SupportedImportFile::appleStringsDict ? SupportedImportFile::appleStrings
                                                                                         : fixture.importFormat;
      // A generated file is read back in the language it was written for; a catalog again gets
      // none.
      const auto locale = format == SupportedImportFile::xcodeStringCatalog ? std::string() : generated.targetLanguage.localeId;
      // Looping over a member of the returned temporary is valid, because binding the range to it
      // extends the life of the whole result.
      for (auto& key : read(text, format, locale).convertedKeys) second.push_back(std::move(key));
    }
    // Fragments are matched to the letter, spacing included, such as the blanks around the colon
    // after "argNum".
    for (const auto& fragment : fixture.exportHas) {
      EXPECT_NE(exported.find(fragment), std::string::npos) << fragment << "\n" << exported;
    }
    for (const auto& fragment : fixture.exportLacks) {
      EXPECT_EQ(exported.find(fragment), std::string::npos) << fragment << "\n" << exported;
    }
    // Both imports are held against the same map, so the export can neither lose a value, flag or
    // description nor add one.
    EXPECT_EQ(meaningOf(second), fixture.meaning) << exported;
  }
}

// A catalog whose localizations are all project languages goes back as it
// came, through the store's records of its keys: device texts and
// substitutions are values, the shape around them the entry attribute.
// Device texts (of a singular and a plural key, one localization without
// "other"), substitutions with states, an argument number and format.
const std::string variantsCatalog = R"({"sourceLanguage":"en","version":"1.0","strings":{
    "open":{"comment":"c","localizations":{
      "en":{"variations":{"device":{"mac":{"stringUnit":{"state":"translated","value":"Click"}},
                                    "other":{"stringUnit":{"state":"translated","value":"Tap"}}}}},
      "de":{"variations":{"device":{"ipad":{"stringUnit":{"state":"needs_review","value":"Tippen"}},
                                    "mac":{"stringUnit":{"state":"translated","value":"Klicken"}}}}}}},
    "left":{"extractionState":"manual","localizations":{
      "en":{"stringUnit":{"state":"translated","value":"%@ has %#@total.strings@ and %#@remaining@"},
            "substitutions":{
              "total.strings":{"argNum":2,"formatSpecifier":"lld","variations":{"plural":{
                "one":{"stringUnit":{"state":"needs_review","value":"%arg string"}},
                "other":{"stringUnit":{"state":"needs_review","value":"%arg strings"}}}}},
              "remaining":{"argNum":3,"formatSpecifier":"ld","variations":{"plural":{
                "other":{"stringUnit":{"state":"translated","value":"%arg left"}}}}}}},
      "de":{"stringUnit":{"state":"translated","value":"%@ hat %#@total.strings@ und %#@remaining@"},
            "substitutions":{
              "total.strings":{"argNum":2,"formatSpecifier":"lld","variations":{"plural":{
                "one":{"stringUnit":{"state":"translated","value":"%arg Text"}},
                "other":{"stringUnit":{"state":"translated","value":"%arg Texte"}}}}},
              "remaining":{"argNum":3,"formatSpecifier":"ld","variations":{"plural":{
                "other":{"stringUnit":{"state":"translated","value":"%arg übrig"}}}}}}}}},
    "files":{"localizations":{"en":{"variations":{"device":{
      "mac":{"variations":{"plural":{"one":{"stringUnit":{"state":"translated","value":"%lld file here"}},
                                     "other":{"stringUnit":{"state":"translated","value":"%lld files here"}}}}},
      "other":{"variations":{"plural":{"one":{"stringUnit":{"state":"translated","value":"%lld file"}},
                                       "other":{"stringUnit":{"state":"translated","value":"%lld files"}}}}}}}}}}}})";

// Stricter than comparing values: the exported catalog must equal the original as JSON, comments
// and states included. The keys pass through their stored form on the way, so whatever a record
// cannot hold shows up as a difference.
TEST(CorpusRoundTrip, CatalogsComeBackThroughTheStoreAsTheyCame) {
  const std::string& variants = variantsCatalog;
  // The catalog above is in the list in any case, so the test has work to do without the corpus.
  std::vector<std::pair<std::string, std::string>> catalogs{{"variants", variants}};
  if (const auto corpus = corpusDir(); corpus && fs::exists(*corpus / "xcstrings")) {
    for (const auto& entry : fs::recursive_directory_iterator(*corpus / "xcstrings")) {
      if (entry.is_regular_file() && entry.path().extension() == ".xcstrings") {
        catalogs.emplace_back(entry.path().string(), readFile(entry.path()));
      }
    }
  }
  const StringCatalogImporter importer;
  KeyConversionContext records;
  records.languageProvider = &LanguageProviderImpl::shared();
  for (const auto& [name, bytes] : catalogs) {
    SCOPED_TRACE(name);
    // The parsed form is the expectation to compare with; the importer gets the raw bytes.
    auto original = platform::parseJsonOrDiscarded(bytes);
    if (!original.is_object() || !original.contains("strings")) continue;
    // A key needs a name: an entry without one is left out of the import, and so of the export.
    original["strings"].erase("");
    // The project has every language of the file, the source language first.
    const std::string source = original.value("sourceLanguage", "en");
    // The source language comes first on purpose: the front of this list becomes the project's
    // base language and the rest its additional ones.
    std::vector<KnownLanguage> languages{language(source)};
    bool known = true;
    for (const auto& [id, entry] : original["strings"].items()) {
      if (!entry.contains("localizations")) continue;
      for (const auto& [code, localization] : entry["localizations"].items()) {
        // Catalog codes use a hyphen and project languages an underscore, so "pt-BR" is looked up
        // as "pt_BR".
        std::string localeId = code;
        std::replace(localeId.begin(), localeId.end(), '-', '_');
        // One unknown language rules out the whole catalog, because the project could not hold it
        // and the export could not give it back. Once `known` is false, the next condition stops
        // before language() is asked for a code the provider lacks.
        if (!LanguageProviderImpl::shared().allKnownLanguages().contains(localeId)) known = false;
        if (known && std::find(languages.begin(), languages.end(), language(localeId)) == languages.end()) {
          languages.push_back(language(localeId));
        }
      }
    }
    if (!known) continue;
    auto context = importContext(source);
    // The list has at least the source language, so begin() + 1 is a valid start; with a single
    // language the range is empty.
    context.additionalLanguages.assign(languages.begin() + 1, languages.end());
    auto file = importFile(bytes, SupportedImportFile::xcodeStringCatalog, std::nullopt);
    const auto imported = importer.importFiles({file}, context);
    std::vector<TranslationKeyViewModel> keys;
    for (const auto& key : imported.convertedKeys) {
      // Goes down to the dictionary form and up again, so that the export works from what a record
      // holds and not from what the importer still had in memory. Id and project are set on the
      // record afterwards.
      auto record = TranslationKeyDbModel::initFromDictionary(key.toDbModel().toDictionary());
      record.id = key.id;
      record.projectId = "p";
      keys.push_back(record.toViewModel(records));
    }
    ProjectViewModel project;
    project.id = "p";
    project.name = "Catalogs";
    project.baseLanguage = languages.front();
    project.additionalLanguages.assign(languages.begin() + 1, languages.end());
    auto options = defaultExportOptions(SupportedExportFile::xcodeStringCatalog);
    MasterFileExporterImpl exporter;
    // The source language is an export target too, since the comparison expects the localizations
    // of every language in the file.
    exporter.configure(project, keys, languages, SupportedExportFile::xcodeStringCatalog, options, {});
    const auto files = exporter.generateExportFiles(nullptr);
    ASSERT_EQ(files.size(), 1u);
    const auto exported = platform::parseJsonOrDiscarded(files[0].dataContent.value_or(""));
    // Objects compare member by member, so order and spacing do not count here. The streamed diff
    // is computed only on failure and lists the changes that lead from the original to the export.
    EXPECT_EQ(exported, original) << nlohmann::json::diff(original, exported).dump(1);
  }
}

// Other formats keep what they can carry of the variants and name the rest:
// a .stringsdict takes a singular key's substitutions as variables of its
// format and its devices as a device rule.
TEST(CorpusRoundTrip, VariantsGoWhereTheFormatHasAPlaceAndAreNamedWhereItHasNone) {
  const StringCatalogImporter importer;
  auto context = importContext("en");
  context.additionalLanguages = {language("de")};
  // Imported once and exported in both formats, so differences between the cases come from the
  // format alone.
  const auto keys = importer.importFiles({importFile(variantsCatalog, SupportedImportFile::xcodeStringCatalog, std::nullopt)},
                                         context)
                        .convertedKeys;
  ProjectViewModel project;
  project.id = "p";
  project.name = "Variants";
  project.baseLanguage = language("en");
  project.additionalLanguages = {language("de")};
  // The first two lists are searched in the joined output of all files. The last one holds the
  // expected reports of what was left out, in order and each at least by its beginning.
  struct Case {
    SupportedExportFile format;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
    std::vector<std::string> leftOut;
  };
  // "%arg" is resolved from its substitution: argument 2 with "lld" makes "%2$lld Texte", argument
  // 3 with "ld" makes "%3$ld übrig". The .strings export has one thing to report, the Mac texts of
  // the plural key "files". JSON has no place for the variants and reports five, English before
  // German and by key name within a language; "files" has no German localization, hence no sixth.
  // The German "open" lacks an "other" device, so its iPad text counts as its own text.
  const std::vector<Case> cases{
      {SupportedExportFile::appleStrings,
       {"<key>NSStringLocalizedFormatKey</key>\n\t\t<string>%@ hat %#@total.strings@ und %#@remaining@</string>",
        "<key>total.strings</key>", "<string>lld</string>", "<string>%2$lld Texte</string>",
        "<string>%3$ld übrig</string>", "<key>NSStringDeviceSpecificRuleType</key>", "<key>ipad</key>",
        "<string>Tippen</string>", "<key>mac</key>\n\t\t\t<string>Klicken</string>", "<key>files</key>"},
       {"\"open\" =", "\"left\" =", "here"},
       {"files: its en variants (device:mac)"}},
      {SupportedExportFile::json,
       {"\"left\" : \"%s hat %#@total.strings@ und %#@remaining@\"", "\"open\" : \"Tippen\""},
       {"Texte", "Klicken", "here"},
       {"files: its en variants (device:mac) have no place in this format",
        "left: its en variants (substitution:remaining, substitution:total.strings)",
        "open: its en variants (device:mac)", "left: its de variants (substitution:remaining, substitution:total.strings)",
        "open: its de variants (device:mac)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    auto options = defaultExportOptions(c.format);
    options.newLine = NewLine::unixStyle;
    MasterFileExporterImpl exporter;
    // The order of the languages matters: reports are collected file by file, and the expected
    // ones name English first.
    exporter.configure(project, keys, {language("en"), language("de")}, c.format, options, {});
    const auto files = exporter.generateExportFiles(nullptr);
    EXPECT_EQ(files.size(), exporter.expectedFileCount());
    std::string exported;
    std::vector<std::string> leftOut;
    for (const auto& file : files) {
      exported += file.dataContent.value_or(file.serializedContent.value_or(""));
      leftOut.insert(leftOut.end(), file.leftOutEntries.begin(), file.leftOutEntries.end());
    }
    for (const auto& fragment : c.has) EXPECT_NE(exported.find(fragment), std::string::npos) << fragment << "\n" << exported;
    for (const auto& fragment : c.lacks) EXPECT_EQ(exported.find(fragment), std::string::npos) << fragment << "\n" << exported;
    // The sizes must agree before the loop below uses one index for both lists.
    ASSERT_EQ(leftOut.size(), c.leftOut.size()) << exported;
    // rfind limited to position 0 tests for a beginning, so an expected report may stop short of
    // the full wording.
    for (std::size_t i = 0; i < leftOut.size(); ++i) EXPECT_EQ(leftOut[i].rfind(c.leftOut[i], 0), 0u) << leftOut[i];
  }
}

}  // namespace apple_and_po

}  // namespace corpus_round_trip_tests
}  // namespace tavrine::corpus_round_trip_tests
