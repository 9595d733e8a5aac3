#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/generators/StringsDictFileGenerator.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "platform/plist/PropertyList.h"
#include "testsupport/TestSupport.h"

namespace tavrine::strings_dict_file_generator_tests {
namespace strings_dict_file_generator_tests {

using namespace tavrine::test;

std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys, const std::string& table,
                                           const std::string& locale = "en") {
  std::vector<SerializedExportFile> out;
  StringsDictFileGeneratorImpl().generateStringsDictFile(
      table, keys, defaultExportOptions(SupportedExportFile::appleStrings), exportLanguage(locale), nullptr, out);
  return out;
}

void expectXmllintAccepts(const std::string& text) {
  if (!tavrine::test::haveTool("xmllint")) return;
  const auto path = makeTempDir() / "Localizable.stringsdict";
  std::ofstream(path) << text;
  EXPECT_EQ(std::system(("xmllint --noout --nonet " + path.string()).c_str()), 0) << text;
}

const platform::plist::Dictionary& variableOf(const platform::plist::Value& root, const std::string& key) {
  return *root.asDictionary()->find(key)->asDictionary()->find("VARIABLE")->asDictionary();
}

TEST(StringsDictFileGenerator, WritesValueTypesAndTheLanguagesForms) {
  const auto days = exportKey("days", {{"en", PluralForm::one, "[%d] day"}, {"en", PluralForm::other, "[%d] days"}}, true);
  const auto km = exportKey("km", {{"en", PluralForm::other, "[%.1f] km of [%d]"}}, true);
  const auto odd = exportKey("odd", {{"en", PluralForm::zero, "z"}, {"en", PluralForm::many, "m"}}, true);
  auto other = exportKey("info", {{"en", PluralForm::other, "x"}}, true);
  other.mutableCustomAttributes()["table_name"] = "InfoPlist";
  const auto out = generate({days, km, odd, other}, "Localizable");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].associatedExportFile, AssociatedExportFile::appleStringsDictFile);
  const auto root = platform::plist::read(*out[0].serializedContent);
  EXPECT_EQ(root.asDictionary()->size(), 3u);
  const auto& v = variableOf(root, "days");
  EXPECT_EQ(*v.find("NSStringFormatSpecTypeKey")->asString(), "NSStringPluralRuleType");
  EXPECT_EQ(*v.find("NSStringFormatValueTypeKey")->asString(), "ld");
  EXPECT_EQ(*v.find("one")->asString(), "%d day");
  EXPECT_EQ(*v.find("other")->asString(), "%d days");
  EXPECT_EQ(*variableOf(root, "km").find("NSStringFormatValueTypeKey")->asString(), "lf");
  const auto& o = variableOf(root, "odd");
  // An explicit zero is kept in every language; only forms with a value are
  // written, and "other", which the platform needs; "many" is no English form.
  EXPECT_EQ(o.size(), 4u);  // format type, value type, zero, other
  EXPECT_EQ(*o.find("zero")->asString(), "z");
  EXPECT_EQ(*o.find("other")->asString(), "");
  EXPECT_FALSE(o.contains("one"));
  EXPECT_TRUE(generate({days}, "InfoPlist").empty());
}

// "other" without a text is written only where a number falls back on it: a
// whole number of a category the key has no form of, or a fraction.
TEST(StringsDictFileGenerator, AnEmptyOtherOnlyWhereANumberFallsBackOnIt) {
  using F = PluralForm;
  const struct {
    std::vector<std::pair<F, std::string>> forms;
    std::string locale;
    bool other;
  } rows[] = {
      {{{F::one, "[%d] день"}, {F::few, "[%d] дня"}, {F::many, "[%d] дней"}}, "ru", false},
      {{{F::one, "[%d] день"}, {F::few, "[%d] дня"}}, "ru", true},                    // 5 is `many`
      {{{F::one, "[%.1f] км"}, {F::few, "[%.1f] км"}, {F::many, "[%.1f] км"}}, "ru", true},  // 1.5 is `other`
      {{{F::one, "[%d] day"}}, "en", true},
      {{}, "ru", true},  // a key with no text in the language has its forms empty
  };
  for (const auto& row : rows) {
    std::vector<ValueRow> values;
    for (const auto& [form, text] : row.forms) values.push_back({row.locale, form, text});
    const auto out = generate({exportKey("k", values, true)}, "Localizable", row.locale);
    ASSERT_EQ(out.size(), 1u);
    const auto root = platform::plist::read(*out[0].serializedContent);
    const auto& variable = variableOf(root, "k");
    SCOPED_TRACE(*out[0].serializedContent);
    EXPECT_EQ(variable.contains("other"), row.other);
    if (row.other) {
      EXPECT_EQ(*variable.find("other")->asString(), "");
    }
    EXPECT_EQ(variable.size(), 2 + row.forms.size() + (row.other ? 1 : 0));
  }
}

TEST(StringsDictFileGenerator, RoundTripsQuotesAndBackslashesUnchanged) {
  const std::string tricky = "a \\ b \"c\" <d> & [%d]";
  const auto key = exportKey("k \"q\" \\", {{"en", PluralForm::one, tricky}, {"en", PluralForm::other, "[%d] more"}}, true);
  const auto out = generate({key}, "Localizable");
  ASSERT_EQ(out.size(), 1u);
  const auto& text = *out[0].serializedContent;
  expectXmllintAccepts(text);
  const auto result = StringsDictFileImporter().importFiles(
      {importFile(text, SupportedImportFile::appleStringsDict)}, importContext());
  ASSERT_EQ(result.convertedKeys.size(), 1u);
  EXPECT_EQ(result.convertedKeys[0].id, "k \"q\" \\");
  EXPECT_EQ(textOf(result.convertedKeys[0], "en", "one"), tricky);
  EXPECT_EQ(textOf(result.convertedKeys[0], "en", "other"), "[%d] more");
}

// Positional formats ("%1#@count@") go back as the file wrote them, and read back the same.
TEST(StringsDictFileGenerator, PositionalFormatsReadBackUnchanged) {
  const auto keys = StringsDictFileImporter()
                        .importFiles({importFile(importFixture("stringsdict/positional.stringsdict"),
                                                 SupportedImportFile::appleStringsDict)},
                                     importContext())
                        .convertedKeys;
  const auto out = generate(keys, "Localizable");
  ASSERT_EQ(out.size(), 1u);
  const auto root = platform::plist::read(*out[0].serializedContent);
  const auto* shared = root.asDictionary()->find("shared")->asDictionary();
  EXPECT_EQ(*shared->find("NSStringLocalizedFormatKey")->asString(), "%1#@count@");
  EXPECT_EQ(*shared->find("count")->asDictionary()->find("other")->asString(), "%2$@ and %1$ld others, with %3$@");
  const auto reread = StringsDictFileImporter().importFiles(
      {importFile(*out[0].serializedContent, SupportedImportFile::appleStringsDict)}, importContext());
  ASSERT_EQ(reread.convertedKeys.size(), keys.size());
  EXPECT_EQ(reread.importedFiles[0].status, ImportFileStatus::fullyImported(2));
  for (const auto& key : keys) {
    const auto* again = findKey(reread, key.id);
    ASSERT_NE(again, nullptr) << key.id;
    for (const auto& [id, value] : key.translationValues) {
      EXPECT_EQ(textOf(*again, "en", std::string(toRaw(value.pluralForm))), value.phrase.string) << id.str();
    }
  }
}

// Each file imported and written again: every entry it gave a key comes back
// dictionary by dictionary as the file had it, with each variable its format
// or a form names (at any depth), under the variable's own name and value
// type, and the format as written whatever its positions look like. An entry
// naming a variable it lacks is counted and named.
TEST(StringsDictFileGenerator, FilesComeBackDictionaryByDictionary) {
  const struct {
    std::string fixture;
    ImportFileStatus status;
    std::vector<std::string> skipped;
    std::map<std::string, std::string> unnamed = {};  // entry -> a variable no text names, not written
    std::string locale = "en";
  } rows[] = {
      {"nested.stringsdict",
       ImportFileStatus::partiallyImported(1, 1),
       {"\"dangling\": no dictionary for the variable \"albums\""},
       {{"synced", "unused"}}},
      {"zero-padded.stringsdict", ImportFileStatus::fullyImported(2), {}},
      {"renamed-ld.stringsdict", ImportFileStatus::fullyImported(1), {}},
      // References with flags, a width and a precision name their variables;
      // one with a length before "#@" is none the platform reads.
      {"width-precision.stringsdict",
       ImportFileStatus::partiallyImported(2, 1),
       {"\"lengthened\": its format has a variable reference that cannot be read"}},
      // Russian whole numbers are all one, few or many: a variable without "other" gets none.
      {"ru-without-other.stringsdict", ImportFileStatus::fullyImported(2), {}, {}, "ru"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture);
    const auto file = importFixture("stringsdict/" + row.fixture);
    const auto imported = StringsDictFileImporter().importFiles(
        {importFile(file, SupportedImportFile::appleStringsDict, row.locale)}, importContext());
    const auto& status = imported.importedFiles.at(0).status;
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(status.skippedEntries, row.skipped);
    const auto out = generate(imported.convertedKeys, "Localizable", row.locale);
    ASSERT_EQ(out.size(), 1u);
    const auto& text = *out[0].serializedContent;
    expectXmllintAccepts(text);
    const auto original = platform::plist::read(std::string_view(file));
    const auto written = platform::plist::read(text);
    ASSERT_EQ(written.asDictionary()->size(), imported.convertedKeys.size()) << text;
    for (const auto& key : imported.convertedKeys) {
      auto expected = *original.asDictionary()->find(key.id)->asDictionary();
      if (const auto it = row.unnamed.find(key.id); it != row.unnamed.end()) expected.erase(it->second);
      const auto* entry = written.asDictionary()->find(key.id);
      ASSERT_NE(entry, nullptr) << key.id;
      EXPECT_EQ(*entry->asDictionary(), expected) << key.id << "\n" << text;
    }
  }
}

// A translation whose text around the variable no longer matches the format
// goes whole into each form, under the variable's reference, with its name,
// its value type and the entry's other variables.
TEST(StringsDictFileGenerator, EditedTextAroundTheVariableGoesIntoTheForms) {
  auto keys = StringsDictFileImporter()
                  .importFiles({importFile(importFixture("stringsdict/zero-padded.stringsdict"),
                                           SupportedImportFile::appleStringsDict)},
                               importContext())
                  .convertedKeys;
  for (auto& key : keys) {
    for (auto& [id, value] : key.translationValues) value.phrase = AttributedText("Now " + value.phrase.string);
  }
  const auto out = generate(keys, "Localizable");
  ASSERT_EQ(out.size(), 1u);
  const auto root = platform::plist::read(*out[0].serializedContent);
  const auto* library = root.asDictionary()->find("library")->asDictionary();
  EXPECT_EQ(*library->find("NSStringLocalizedFormatKey")->asString(), "%01$#@files@");
  const auto* files = library->find("files")->asDictionary();
  EXPECT_EQ(*files->find("NSStringFormatValueTypeKey")->asString(), "d");
  EXPECT_TRUE(files->find("other")->asString()->starts_with("Now %2$@ has %1$d files, %003$#@folders@"))
      << *files->find("other")->asString();
  EXPECT_EQ(library->size(), 12u);  // the format and the eleven variables
}

TEST(StringsDictFileGenerator, TextThatIsNoUtf8FailsTheExport) {
  const auto bad = exportKey("k", {{"en", PluralForm::other, std::string("\xFF\xFE")}}, true);
  EXPECT_THROW(generate({bad}, "Localizable"), ExportError);
}

// Each row's keys as a file, compared byte for byte with the stored file
// (TAVRINE_UPDATE_EXPECTED=1 rewrites them).
TEST(StringsDictFileGenerator, StoredOutputs) {
  const auto files = exportKey("files", {{"en", PluralForm::one, "[%d] file"}, {"en", PluralForm::other, "[%d] files"}}, true);
  const auto days = exportKey("days", {{"ru", PluralForm::one, "[%d] день"}, {"ru", PluralForm::few, "[%d] дня"},
                                       {"ru", PluralForm::many, "[%d] дней"}, {"ru", PluralForm::other, "[%d] дня"}},
                              true);
  const struct {
    std::string name, locale;
    std::vector<TranslationKeyViewModel> keys;
  } rows[] = {
      {"en.stringsdict", "en", {files}},
      {"ru.stringsdict", "ru", {days}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = generate(row.keys, "Localizable", row.locale);
    ASSERT_EQ(out.size(), 1u);
    expectMatchesStoredFile(storedOutput("stringsdict", row.name), contentOf(out[0]));
  }
}
}  // namespace strings_dict_file_generator_tests
}  // namespace tavrine::strings_dict_file_generator_tests
