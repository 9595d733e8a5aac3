/*
 * Pins down how the format, line ending, version and language of an imported file are read from
 * its name, type identifier and text. The format and language tests run a table of cases through
 * one analyzer, so a new case is one more row; the others state each expectation on its own. All
 * contents are strings in memory, and no file is opened. The language analyzer works over a small
 * fixed set of languages and a real version analyzer, so its answers do not depend on a full
 * language list.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/analysis/FileTypeAnalyzer.h"
#include "Tavrine/import/analysis/FileVersionAnalyzer.h"
#include "Tavrine/import/analysis/LineEndingAnalyzer.h"

namespace tavrine {
namespace {

// Widens ASCII text to two bytes a character, with the zero byte first for big-endian: 'a' becomes
// 00 61, or 61 00 for little-endian. It adds no byte order mark; a caller that wants one puts it
// in front.
std::string utf16(std::string_view ascii, bool bigEndian) {
  std::string out;
  for (char c : ascii) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

// Declares version 1.2 but no target language. The format test also passes it under names and
// types that say nothing of XLIFF, or that rule it out.
constexpr std::string_view kXliff = R"(<?xml version="1.0"?><xliff version="1.2"><file/></xliff>)";
constexpr std::string_view kAndroid = R"(<resources><string name="a">A</string></resources>)";

// Many rows differ from a neighbour in one point. "Strings.xml" is recognised but a bare "Strings"
// is not, because only names with a dot are lowered before they are compared.
TEST(FileTypeAnalyzer, DecidesByTypeNameAndContents) {
  using F = SupportedImportFile;
  // Where the contents are empty, type and name have to decide alone. The rows for x.bin and x.rtf
  // do hold XLIFF text and still expect unsupported, since those types never get as far as a look
  // at the contents.
  struct Case {
    std::string name, uti, contents;
    F expected;
  } cases[] = {
      {"Localizable.strings", "public.text", "", F::appleStrings},
      {"notes.txt", "public.text", std::string(kXliff), F::xliff},
      {"notes.txt", "public.text", "just words", F::unsupported},
      {"Strings.xml", "public.xml", "", F::androidXmlStrings},
      {"values.xml", "public.xml", std::string(kAndroid), F::androidXmlStrings},
      {"strings", "public.xml", "", F::androidXmlStrings},
      {"Strings", "public.xml", "", F::unsupported},
      {"doc.txt", "public.utf16-plain-text", utf16(kXliff, false), F::xliff},
      {"doc.txt", "public.plain-text", utf16(kXliff, true), F::xliff},
      {"table.tsv", "public.tab-separated-values-text", "a\tb", F::unsupported},
      {"a.csv", "public.comma-separated-values-text", "", F::csv},
      {"a.plist", "com.apple.xml-property-list", "", F::unsupported},
      {"a.stringsdict", "com.apple.xml-property-list", "", F::appleStringsDict},
      {"p.txt", "public.text", "<!DOCTYPE plist PUBLIC", F::appleStringsDict},
      {"r.xml", "public.xml",
       R"(<root><resheader name="resmimetype"><value>text/microsoft-resx</value></resheader></root>)",
       F::resourcesFile},
      {"x.po", "public.po", "", F::poFile},
      {"x.bin", "com.example.unknown", std::string(kXliff), F::unsupported},
      {"x.rtf", "public.rtf", std::string(kXliff), F::unsupported},
  };
  FileTypeAnalyzerImpl analyzer;
  // The document takes contents, name and type, another order than the table's. All three are
  // strings, so swapping them would still compile.
  for (const auto& c : cases) EXPECT_EQ(analyzer.analyze({c.contents, c.name, c.uti}), c.expected) << c.name;
}

TEST(LineEndingAnalyzer, FindsTheStyleOrFallsBack) {
  LineEndingAnalyzerImpl analyzer;
  using F = SupportedImportFile;
  // One \r\n anywhere outweighs the lone \n after it.
  EXPECT_EQ(analyzer.analyze(F::appleStrings, "a\r\nb\nc"), NewLine::windowsStyle);
  EXPECT_EQ(analyzer.analyze(F::csv, "a\nb"), NewLine::unixStyle);
  // Without a line break the answer is the format's default, which differs between CSV, XLIFF and
  // PO.
  EXPECT_EQ(analyzer.analyze(F::csv, "one line"), NewLine::windowsStyle);
  EXPECT_EQ(analyzer.analyze(F::xliff, "one line"), NewLine::doesntMatter);
  EXPECT_EQ(analyzer.analyze(F::poFile, "one line"), NewLine::unixStyle);
  // Taken as single bytes, this text has a zero between \r and \n, so only a real UTF-16 reading
  // can find the Windows pair.
  EXPECT_EQ(analyzer.analyze(F::poFile, "\xFF\xFE" + utf16("a\r\nb", false)), NewLine::windowsStyle);
}

TEST(FileVersionAnalyzer, ReadsTheDeclaredVersion) {
  FileVersionAnalyzerImpl analyzer;
  using F = SupportedImportFile;
  using V = SupportedFileVersion;
  EXPECT_EQ(analyzer.analyze(F::xliff, kXliff), V::version1_2);
  EXPECT_EQ(analyzer.analyze(F::xliff, R"(<xliff version="2.0"/>)"), V::version2_0);
  // 1.1 documents, often without a version attribute, read as 1.2.
  EXPECT_EQ(analyzer.analyze(F::xliff, R"(<xliff version="1.1"/>)"), V::version1_2);
  // With no version attribute, the number at the end of the namespace decides.
  EXPECT_EQ(analyzer.analyze(F::xliff, R"(<xliff xmlns="urn:oasis:names:tc:xliff:document:1.1"/>)"), V::version1_2);
  EXPECT_EQ(analyzer.analyze(F::xliff, R"(<xliff xmlns="urn:oasis:names:tc:xliff:document:2.0"/>)"), V::version2_0);
  EXPECT_EQ(analyzer.analyze(F::xliff, R"(<xliff version="1.0"/>)"), V::notApplicable);
  // Markup cut off in the middle gives no version and lets no exception out.
  EXPECT_EQ(analyzer.analyze(F::xliff, "<xliff version="), V::notApplicable);
  EXPECT_EQ(analyzer.analyze(F::xcodeStringCatalog, R"({"version":"1.0","strings":{}})"), V::version1_0);
  EXPECT_EQ(analyzer.analyze(F::xcodeStringCatalog, R"({"version":"1.1"})"), V::notApplicable);
  // The catalog's version has to be a JSON string; the number 1.0 does not count as "1.0".
  EXPECT_EQ(analyzer.analyze(F::xcodeStringCatalog, R"({"version":1.0})"), V::notApplicable);
  EXPECT_EQ(analyzer.analyze(F::xcodeStringCatalog, "not json"), V::notApplicable);
  // Builds a RESX document that differs only in its version header.
  const auto resx = [](std::string_view v) {
    return "<root><resheader name=\"resmimetype\"><value>text/microsoft-resx</value></resheader>"
           "<resheader name=\"version\"><value>" + std::string(v) + "</value></resheader></root>";
  };
  EXPECT_EQ(analyzer.analyze(F::resourcesFile, resx("2.0")), V::version2_0);
  EXPECT_EQ(analyzer.analyze(F::resourcesFile, resx("1.3")), V::notApplicable);
  // The format given decides what is looked for: the same text that yields 1.2 as XLIFF declares
  // nothing as a strings file.
  EXPECT_EQ(analyzer.analyze(F::appleStrings, kXliff), V::notApplicable);
}

}  // namespace
}  // namespace tavrine

#include "Tavrine/import/analysis/FileLanguageAnalyzer.h"

namespace tavrine {
namespace {

// Holds "fr" but not "fr_CA", and "de_DE" but not "de", so a test can tell an exact match from a
// fall back to the base language.
FixedLanguageProvider fixedLanguages() {
  std::map<std::string, KnownLanguage> table;
  for (const auto* id : {"de_DE", "fr", "pt_BR", "zh_Hans", "en"}) {
    table.emplace(id, LanguageProviderImpl::makeKnownLanguage(id, LanguageProviderImpl::resolveBaseLanguage(id)));
  }
  return FixedLanguageProvider(std::move(table));
}

TEST(FileLanguageAnalyzer, ReadsTheDeclaredLanguage) {
  // Kept in a named variable because the analyzer holds only a reference to it; a temporary would
  // be gone before the first lookup.
  const auto languages = fixedLanguages();
  FileLanguageAnalyzerImpl analyzer(languages, std::make_shared<FileVersionAnalyzerImpl>());
  using F = SupportedImportFile;
  // "fr-CA" stands here twice on purpose: in XLIFF it falls back to "fr", while a string catalog
  // accepts only the exact language and gives the unknown one.
  struct Case {
    F format;
    std::string contents, localeId;
  } cases[] = {
      {F::xliff, R"(<xliff version="1.2"><file target-language="de-DE"/></xliff>)", "de_DE"},
      {F::xliff, R"(<xliff version="2.0" trgLang="fr-CA"><file/></xliff>)", "fr"},
      {F::xliff, R"(<xliff version="1.2"><file/></xliff>)", std::string(KnownLanguage::unknownLocaleId)},
      {F::poFile, "msgid \"\"\nmsgstr \"\"\n\"Language: pt_BR\\n\"\n", "pt_BR"},
      {F::poFile, "msgid \"\"\nmsgstr \"\"\n\"language: pt_BR\\n\"\n", "pt_BR"},
      {F::poFile, "msgid \"\"\nmsgstr \"\"\n\"Language: \\n\"\n", std::string(KnownLanguage::unknownLocaleId)},
      {F::xcodeStringCatalog, R"({"sourceLanguage":"zh-Hans","strings":{}})", "zh_Hans"},
      {F::xcodeStringCatalog, R"({"sourceLanguage":"fr-CA","strings":{}})", std::string(KnownLanguage::unknownLocaleId)},
      {F::xcodeStringCatalog, "[1]", std::string(KnownLanguage::unknownLocaleId)},
      {F::appleStrings, R"(<xliff version="1.2"><file target-language="de-DE"/></xliff>)",
       std::string(KnownLanguage::unknownLocaleId)},
  };
  for (const auto& c : cases) EXPECT_EQ(analyzer.determineLanguage(c.format, c.contents).localeId, c.localeId) << c.contents;
  // These go past the formats and test the code lookup alone: the id for all languages, a blank
  // code, and dashes in place of underscores.
  EXPECT_EQ(analyzer.language("_all_"), KnownLanguage::makeAllLanguages());
  EXPECT_TRUE(analyzer.language("  ").isUnknown());
  EXPECT_EQ(analyzer.language("de-DE").localeId, "de_DE");
}

}  // namespace
}  // namespace tavrine
