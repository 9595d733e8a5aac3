/*
 * Feeds CSV, XLSX and JSON contents to the importer and checks which keys come out, the text each
 * language and plural form holds, and the status row of the file. Most tests build a file with
 * tabular, change its fileSpecs, then call run, so an option takes effect only if it is set before
 * that call. Plural and placeholder expectations also cover convertParsedUnit, which splits a text
 * into forms and brackets its placeholders. One test puts a small subclass under FormatImporter to
 * check how a file that throws is kept apart from its neighbours.
 */
#include <gtest/gtest.h>

#include <map>

#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"

namespace tavrine {
namespace csv_and_json_file_importer_tests {

using namespace tavrine::test;

// The file's language is "de", so callers look texts up under "de". Rows end in CRLF here: a test
// whose contents use a bare "\n" must set newLine to unixStyle before the import.
ImportFileViewModel tabular(const std::string& contents, SupportedImportFile format, int headerRows = 0) {
  auto file = importFile(contents, format, "de");
  file.fileSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(headerRows);
  file.fileSpecs.newLine = NewLine::windowsStyle;
  return file;
}

// The context is "en" while the file is "de", which keeps the file's language apart from the
// context's. With a single file passed in, importedFiles[0] is its row.
FileImportResult run(const ImportFileViewModel& file) { return CsvAndJsonFileImporter().importFiles({file}, importContext("en")); }

TEST(CsvAndJsonFileImporter, CsvRowsQuotingHeaderAndPlaceholders) {
  auto file = tabular(importFixture("csv/keys.csv"), SupportedImportFile::csv, 1);
  // bracketedPlaceholders returns the text unchanged for noPattern, so the bracketed expectation
  // below depends on this line.
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  const auto result = run(file);
  ASSERT_EQ(result.convertedKeys.size(), 4u);
  EXPECT_EQ(textOf(*findKey(result, "greeting"), "de", "one"), "Hello, \"world\"");
  // An empty value is still a key: it counts among the four and is not reported as skipped.
  EXPECT_EQ(textOf(*findKey(result, "only"), "de", "one"), "");
  // CRLF also ends rows in this file, so this shows that a line break inside a value does not
  // split the row.
  EXPECT_EQ(textOf(*findKey(result, "multi"), "de", "one"), "line one\r\nline two");
  EXPECT_EQ(textOf(*findKey(result, "placeholder"), "de", "one"), "[%1$s] of [%d]");
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(4));

  // The only row is taken as the header, which leaves nothing to import. That is a rejection with
  // its own reason, not a full import of zero keys.
  EXPECT_EQ(run(tabular("greeting,Hello", SupportedImportFile::csv, 1)).importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys));
  // The quote is never closed, so the file is refused as a whole; the "a" before it does not
  // become a key.
  EXPECT_EQ(run(tabular("a,\"open", SupportedImportFile::csv)).importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
}

TEST(CsvAndJsonFileImporter, TheResultNamesTheKeysLeftOutAndWhy) {
  const auto result = run(tabular("greeting,Hello\r\n,Nameless\r\nfarewell,Bye\r\n", SupportedImportFile::csv));
  ASSERT_EQ(result.convertedKeys.size(), 2u);
  const auto& status = result.importedFiles[0].status;
  // The first number counts built keys, the second skipped ones: three rows, of which the middle
  // one has an empty first cell, give 2 and 1.
  EXPECT_EQ(status, ImportFileStatus::partiallyImported(2, 1));
  ASSERT_EQ(status.skippedEntries.size(), 1u);
  EXPECT_EQ(status.skippedEntries[0], "\"\": a key without a name");
}

TEST(CsvAndJsonFileImporter, ReaderConfigurationFromOptions) {
  auto file = tabular("", SupportedImportFile::csv, 1);
  file.fileSpecs.delimiterOption = DelimiterOption::hasDelimiter(";");
  // Two characters cannot serve as the quote, so the configuration falls back to the double quote.
  // The single "'" set further down is taken as it is.
  file.fileSpecs.optionalEscapeCharacter = OptionalEscapeCharacter("ab");
  file.fileSpecs.newLine = NewLine::unixStyle;
  auto c = CsvAndJsonFileImporter::makeCsvReaderConfiguration(file);
  EXPECT_EQ(c.fieldDelimiter, ";");
  EXPECT_EQ(c.quote, U'"');
  EXPECT_EQ(c.rowDelimiter, "\n");
  EXPECT_TRUE(c.hasHeader);
  // An empty delimiter falls back to the comma.
  file.fileSpecs.delimiterOption = DelimiterOption::hasDelimiter("");
  file.fileSpecs.optionalEscapeCharacter = OptionalEscapeCharacter("'");
  c = CsvAndJsonFileImporter::makeCsvReaderConfiguration(file);
  EXPECT_EQ(c.fieldDelimiter, ",");
  EXPECT_EQ(c.quote, U'\'');

  // The same file goes on with the "'" quote and the "\n" row end set above. The header is
  // switched off so that the row "a" is read as data, and the ";" inside 'x;y' must not split the
  // field.
  file.fileSpecs.delimiterOption = DelimiterOption::hasDelimiter(";");
  file.fileSpecs.headerRowOption = HeaderRowOption::notApplicable();
  file.fileContents = "a;'x;y'\nb;c";
  const auto result = run(file);
  EXPECT_EQ(textOf(*findKey(result, "a"), "de", "one"), "x;y");
  EXPECT_EQ(textOf(*findKey(result, "b"), "de", "one"), "c");
}

TEST(CsvAndJsonFileImporter, XlsxFirstSheetStoredCells) {
  const auto result = run(tabular(importFixture("csv/keys.xlsx"), SupportedImportFile::excel, 1));
  EXPECT_EQ(textOf(*findKey(result, "greeting"), "de", "one"), "Hallo");
  EXPECT_EQ(textOf(*findKey(result, "k"), "de", "one"), "v");  // column A empty: cells by position
  EXPECT_EQ(textOf(*findKey(result, "inline"), "de", "one"), "42");
  // This cell gives an empty text but still a key: it is one of the four built keys in the status
  // below, with "greeting", "k" and "inline".
  EXPECT_EQ(textOf(*findKey(result, "rich text"), "de", "one"), "");
  EXPECT_EQ(findKey(result, "second sheet"), nullptr);
  // Six rows below the header: the row with an empty key cell is skipped; the
  // empty row at the sheet's end is no entry.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(4, 1));
  EXPECT_EQ(run(tabular("not a zip", SupportedImportFile::excel)).importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
}

// A string table's CSV export: the key from "Key", "Id" and "Shared
// Comments" skipped, each language column by its code; a language the
// project lacks is left out and named.
TEST(CsvAndJsonFileImporter, StringTableColumnsByTheirCodes) {
  // The file itself is still marked "de", yet the values below land under "en" and "de" because
  // the column headers decide.
  auto file = tabular(importFixture("csv/string-table.csv"), SupportedImportFile::csv);
  file.fileSpecs.newLine = NewLine::unixStyle;
  auto context = importContext("en");
  // run would use a context without "de", so this test builds its own. Japanese is left out of it
  // on purpose to get the skipped column.
  context.additionalLanguages = {language("de")};
  const auto result = CsvAndJsonFileImporter().importFiles({file}, context);
  std::map<std::string, std::string> values;
  for (const auto& key : result.convertedKeys) {
    for (const auto& [id, value] : key.translationValues) values[key.id + " " + std::string(id)] = value.phrase.string;
  }
  // Comparing the whole map also catches surplus values: "greeting" must have no "de" entry, and
  // no "ja" entry may appear.
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"menu.start en|~|one", "Start"},
                                                        {"menu.start de|~|one", "Starten"},
                                                        {"score en|~|one", "Score: {0}"},
                                                        {"score de|~|one", "Punkte: {0}"},
                                                        {"greeting en|~|one", "Hello"}}));
  EXPECT_EQ(findKey(result, "menu.start")->basePhrase.string, "Start");
  // The two numbers count different things: three keys built, but two values left out. Both values
  // share the single entry checked next.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(3, 2));
  EXPECT_EQ(result.importedFiles[0].status.skippedEntries,
            (std::vector<std::string>{"Japanese(ja): 2 values left out, the project has no such language"}));
  // Without such a header the second column is the value, as before.
  auto plain = tabular("Key,Value\nk,v\n", SupportedImportFile::csv, 1);
  plain.fileSpecs.newLine = NewLine::unixStyle;
  EXPECT_EQ(textOf(run(plain).convertedKeys.at(0), "de", "one"), "v");
}

TEST(CsvAndJsonFileImporter, XlsxSharedStringBehindManyCellsIsRefused) {
  // 2 KB: one 1 MB shared string behind 200 cells.
  const auto result = run(tabular(importFixture("csv/shared-string-bomb.xlsx"), SupportedImportFile::excel));
  // Expanded cell by cell, the 2 KB file would grow to about 200 MB (200 times 1 MB). It must be
  // refused whole, with no keys from the cells read first.
  EXPECT_TRUE(result.convertedKeys.empty());
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
}

// Any exception of one file, out of memory included, becomes that file's row.
TEST(FormatImporter, EveryExceptionOfAFileIsThatFilesFailure) {
  // The contents of a file serve both as its key's name and as the choice of what it throws.
  struct Throwing : FormatImporter {
    bool catches = true;
    void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                    std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override {
      // The key is added before the throw, so a failing file leaves one behind that the base class
      // has to take back. Three keys are pushed in total and only "ok" may remain.
      keys.push_back(KeyFactory{context}.singularKey(file.fileContents, language, "v"));
      if (file.fileContents == "memory") throw std::bad_alloc();
      if (file.fileContents == "logic") throw std::logic_error("bug");
      file.status = ImportFileStatus::fullyImported(1);
      // Reached only without a throw; the rejected rows for the other two files have to come from
      // the base class.
      files.push_back(std::move(file));
    }
    bool catchesExceptions() const override { return catches; }
  };
  // The outcome must be the same whichever answer catchesExceptions gives.
  for (const bool catches : {true, false}) {
    Throwing importer;
    importer.catches = catches;
    // The good file stands between two failing ones: an early failure must not stop the later
    // files, and the rows must keep the order of the files.
    const auto result = importer.importFiles({importFile("memory", SupportedImportFile::csv), importFile("ok", SupportedImportFile::csv),
                                              importFile("logic", SupportedImportFile::csv)},
                                             importContext());
    ASSERT_EQ(result.importedFiles.size(), 3u);
    EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
    EXPECT_EQ(result.importedFiles[1].status, ImportFileStatus::fullyImported(1));
    EXPECT_EQ(result.importedFiles[2].status, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
    ASSERT_EQ(result.convertedKeys.size(), 1u);
    EXPECT_EQ(result.convertedKeys[0].id, "ok");
  }
}

// Members that differ only by a plural suffix are one plural key, in the
// file's language (Czech here: one, few, many, other).
TEST(CsvAndJsonFileImporter, JsonPluralSuffixes) {
  auto file = importFile(importFixture("json/i18next-v4.json"), SupportedImportFile::json, "cs");
  const auto result = run(file);
  std::map<std::string, std::string> values;
  for (const auto& key : result.convertedKeys) {
    for (const auto& [id, value] : key.translationValues) {
      // The plural flag is written into the map's key, so a key with the right texts but the wrong
      // flag fails the comparison too.
      values[key.id + (key.isPlural ? " plural " : " ") + std::string(id)] = value.phrase.string;
    }
  }
  // Only forms present in the file appear: "call.participant_count" has no "few" or "many"
  // although Czech uses them. The empty forms are kept here, unlike the blank forms
  // convertParsedUnit drops when it decodes a plural object.
  EXPECT_EQ(values, (std::map<std::string, std::string>{
                        {"call.participant_count plural cs|~|one", "{{count}} participant"},
                        {"call.participant_count plural cs|~|other", "{{count}} participants"},
                        {"call.title cs|~|one", "Call"},
                        // Empty members are empty texts, not missing ones.
                        {"empty plural cs|~|one", ""},
                        {"empty plural cs|~|other", ""},
                        {"minutes plural cs|~|one", "{{count}} minuta"},
                        {"minutes plural cs|~|few", "{{count}} minuty"},
                        {"minutes plural cs|~|many", "{{count}} minut"},
                        {"minutes plural cs|~|other", "{{count}} minuty"},
                        {"not_plural_one cs|~|one", "stays a key of its own"}}));
  // The status counts keys, not values: the ten values above belong to five keys.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(5));
}

TEST(CsvAndJsonFileImporter, JsonMembersAndPlurals) {
  const std::string text =
      R"({"a":"x","b":{"one":"%d item","other":"%d items"},"c":5,"group":{"inner":{"one":"x"}}})";
  auto file = tabular(text, SupportedImportFile::json);
  // With this setting convertParsedUnit tries to decode a text as a plural object, which turns "b"
  // into one key with two forms.
  file.fileSpecs.pluralHandling = SupportedPluralHandling::json;
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  const auto result = run(file);
  EXPECT_EQ(textOf(*findKey(result, "a"), "de", "one"), "x");
  const auto* b = findKey(result, "b");
  // findKey gives null for a name that is absent, so the test must stop here before b is
  // dereferenced.
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->isPlural);
  EXPECT_EQ(textOf(*b, "de", "one"), "[%d] item");
  EXPECT_EQ(textOf(*b, "de", "other"), "[%d] items");
  // A number is no text: skipped and counted. Groups give keys named by their path.
  EXPECT_EQ(findKey(result, "c"), nullptr);
  EXPECT_EQ(findKey(result, "group"), nullptr);
  ASSERT_NE(findKey(result, "group.inner"), nullptr);
  EXPECT_EQ(textOf(*findKey(result, "group.inner"), "de", "one"), "x");
  // Built are "a", "b" and "group.inner"; skipped is the number "c". The group itself counts as
  // neither.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(3, 1));

  // Without plural handling the object stays one text holding its JSON, with placeholders
  // bracketed inside it. The members come back as "other", "one", not in the order of the source.
  file.fileSpecs.pluralHandling = SupportedPluralHandling::none;
  const auto plain = run(file);
  EXPECT_FALSE(findKey(plain, "b")->isPlural);
  EXPECT_EQ(textOf(*findKey(plain, "b"), "de", "one"), R"({"other":"[%d] items","one":"[%d] item"})");

  // Valid JSON is not enough: the outermost value has to be an object with named members. The
  // trailing comma below is refused as a syntax error.
  EXPECT_EQ(run(tabular("[1]", SupportedImportFile::json)).importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
  EXPECT_EQ(run(tabular("{\"a\":1,}", SupportedImportFile::json)).importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
}

// Nesting: each level's name grows the keys below it; once a group's name
// passes the key-name limit its whole branch is skipped and counted.
TEST(CsvAndJsonFileImporter, JsonDeepNestingIsCountedPastTheNameLimit) {
  // With leaves, each level holds one number and one text, plus the final "end": 2000 + 2000 + 1 =
  // 4001 entries. The text below 749 groups has a name of 2 * 749 + 1 = 1499 characters and still
  // fits, which makes 750 texts with the outermost; the other 3251 entries are skipped.
  const struct {
    int depth;
    bool leaves;  // a text and a number beside each level's group
    int built, skipped;
  } cases[] = {
      // "g.g.(...)t" fits up to 749 levels; every number is skipped, and past
      // the limit every text too, and the innermost "end".
      {2000, true, 750, 2000 + (2000 - 750) + 1},
      // A hostile file of a million levels: the outer text only, one skipped.
      {1'000'000, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    std::string text;
    // A level takes at most 20 characters, 19 to open it and one closing brace.
    text.reserve(size_t(c.depth) * 20);
    text += c.leaves ? "{" : R"({"t":"x",)";
    for (int i = 0; i < c.depth; ++i) text += c.leaves ? R"("n":1,"t":"x","g":{)" : R"("g":{)";
    text += R"("end":"x")";
    // One brace for each nested group and one for the outer object.
    text.append(size_t(c.depth) + 1, '}');
    const auto result = run(tabular(text, SupportedImportFile::json));
    EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(c.built, c.skipped));
    ASSERT_EQ(result.convertedKeys.size(), size_t(c.built));
  }
}

// ICU plural messages as the ICU export writes them must read back: a branch
// may start or end with its nested argument, hold several, or be empty.
TEST(CsvAndJsonFileImporter, IcuPluralBlocks) {
  const struct {
    const char* cell;
    const char* one;
    const char* other;
  } rows[] = {
      {"{count, plural, one {Datei {count}} other {Dateien {count}}}", "Datei [%d:count]", "Dateien [%d:count]"},
      {"{count, plural, one {{count} Datei} other {{count} Dateien}}", "[%d:count] Datei", "[%d:count] Dateien"},
      {"{n, plural, one {{n} von {n}} other {# von {n}}}", "[%d:n] von [%d:n]", "[%d:n] von [%d:n]"},
      {"Sie haben {count, plural, one {# Datei} other {# Dateien}}.", "Sie haben [%d:count] Datei.",
       "Sie haben [%d:count] Dateien."},
      {"{count, plural, one {} other {{ count } Dateien}}", "<missing>", "[%d:count] Dateien"},
  };
  for (const auto& row : rows) {
    // The cell is quoted because ICU messages contain commas; unquoted, the second column would
    // end at the first one.
    auto file = tabular(std::string("key,\"") + row.cell + "\"", SupportedImportFile::csv);
    file.fileSpecs.pluralHandling = SupportedPluralHandling::icu;
    // The plural handler writes the count as "[%d:name]" itself; this pattern covers the remaining
    // ICU arguments. Both "#" and "{n}" therefore read "[%d:n]" in the third row.
    file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::icuStyle;
    const auto result = run(file);
    ASSERT_EQ(result.convertedKeys.size(), 1u) << row.cell;
    const auto& key = result.convertedKeys[0];
    EXPECT_TRUE(key.isPlural) << row.cell;
    // Text around the block is repeated in each form, as in "Sie haben ... .". An empty branch
    // yields no value, shown as "<missing>", while the key stays plural thanks to its other form.
    EXPECT_EQ(textOf(key, "de", "one"), row.one) << row.cell;
    EXPECT_EQ(textOf(key, "de", "other"), row.other) << row.cell;
  }
  // What plural values cannot carry unchanged stays one text: deeper nesting,
  // an exact selector, two counts, an ordinal, a count no form names.
  for (const char* cell : {"{n, plural, other {{a {b}}}}", "{n, plural, =0 {keine} one {{who} hat eine} other {{who} hat #}}",
                           "{a, plural, one {# Datei} other {# Dateien}} in {b, plural, one {# Ordner} other {# Ordnern}}",
                           "{n, selectordinal, one {#st} other {#th}}", "{n, plural, one {eine} other {viele}}",
                           "{n, plural, offset:1 one {#} other {#}}"}) {
    auto file = tabular(std::string("key,\"") + cell + "\"", SupportedImportFile::csv);
    // Plural handling is on, so these cells do reach icuPluralKey, which has to decline them. For
    // example, "=0" is no plural form of the language, and "eine"/"viele" has no "[%d:n]" in its
    // last form, so the name "n" would be lost.
    file.fileSpecs.pluralHandling = SupportedPluralHandling::icu;
    // Taken by value, because the result it comes from is gone at the end of this statement.
    const auto key = run(file).convertedKeys.at(0);
    EXPECT_FALSE(key.isPlural) << cell;
    // The fallback is a singular key, so the whole message sits under "one" exactly as the cell
    // had it.
    EXPECT_EQ(textOf(key, "de", "one"), cell);
  }
}

}  // namespace csv_and_json_file_importer_tests
}  // namespace tavrine
