/*
 * Checks the import model from type identification to finished import files, mostly through tables
 * of cases run in a loop. The real analysers are used except for language detection, which a stub
 * replaces so that no language is ever found. Several expectations pin down the order of
 * candidates or a fallback value, so a reordered list or table can fail here even though no single
 * entry changed.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/analysis/FileTypeIdentifier.h"
#include "Tavrine/import/model/FileTypeCatalog.h"
#include "Tavrine/import/model/ImportFileConstruction.h"
#include "Tavrine/import/model/ImportOptionAvailability.h"
#include "Tavrine/import/model/ImportFormats.h"

namespace tavrine {
namespace import_model_tests {

using U = SupportedFileUti;
using F = SupportedImportFile;

// The first and last entries guard the order of the two lists, and the file URL guards the one row
// whose two identifiers differ.
TEST(FileTypeCatalog, ListsAndFacts) {
  EXPECT_EQ(knownCases().front(), U::pages);
  EXPECT_EQ(importableDocumentTypes().back(), U::xcodeStringCatalog);
  EXPECT_EQ(fileTypeId(U::portableObject), "uti: public.po, mime type: application/po, file extension: po");
  EXPECT_EQ(facts(U::unsupported).uti, "");
  EXPECT_EQ(facts(U::unsupported).newUtiType, "mfdinfuewjdfn8yehwdbfnvm,cs");
  EXPECT_EQ(facts(U::fileUrl).uti, "public.file-url");
  EXPECT_EQ(facts(U::fileUrl).newUtiType, "public.url");
  // Needs two steps, from the strings dictionary to the property list and then to XML; the next
  // check makes sure that the walk goes upwards only.
  EXPECT_TRUE(conformsTo("com.apple.xcode.strings-dictionary", "public.xml"));
  EXPECT_FALSE(conformsTo("public.xml", "com.apple.xml-property-list"));
}

// Puts each query to both identifiers, because they choose among different candidates: a pdf is
// unsupported as an import but known as a document, and stringsdict by extension alone is expected
// to give two different types.
TEST(FileTypeIdentifier, ContentTypeFirstThenExtension) {
  struct Case {
    const char* extension;
    // No value means that the content type is not known, which is a different case from a type
    // that no candidate declares.
    std::optional<std::string> contentType;
    U asImport, asDocument;
  } cases[] = {
      // The content type decides whatever the extension says.
      {"txt", "com.apple.xcode.strings-text", U::appleStrings, U::appleStrings},
      // Exact content-type match takes the first candidate, the extension the last.
      {"", "public.jpeg", U::unsupported, U::jpeg},
      {"jpg", std::nullopt, U::unsupported, U::jpeg2000},
      // A content type no candidate declares falls back to the extension.
      {"po", "application/x-unknown", U::portableObject, U::portableObject},
      {"PO", std::nullopt, U::portableObject, U::portableObject},
      {"pdf", "com.adobe.pdf", U::unsupported, U::pdf},
      {"stringsdict", std::nullopt, U::appleStringsDict, U::xmlPropertyList},
      {"xlf", std::nullopt, U::xliff, U::xliff},
      {"csv", std::nullopt, U::commaSeperatedText, U::commaSeperatedText},
      {"resx", std::nullopt, U::unsupported, U::unsupported},
      {"resx", "public.xml", U::xml, U::xml},
      {"", std::nullopt, U::unsupported, U::unsupported},
  };
  ImportFileTypeIdentifierImpl import;
  DocumentTypeIdentifierImpl document;
  for (const auto& c : cases) {
    const FileTypeQuery q{c.extension, c.contentType};
    EXPECT_EQ(import.identifyImportFileType(q), c.asImport) << c.extension << " " << c.contentType.value_or("-");
    EXPECT_EQ(document.identifyDocumentType(q), c.asDocument) << c.extension << " " << c.contentType.value_or("-");
  }
  // Here the last of the two JPEG types is expected, while the same identifier given as a content
  // type above yields the first.
  EXPECT_EQ(document.identifyTypeIdentifier("public.jpeg"), U::jpeg2000);
  EXPECT_EQ(document.identifyTypeIdentifier(""), U::unsupported);
  // The dot in the folder "b.c" must not count; only the file's own name is searched for an
  // extension.
  EXPECT_EQ(FileTypeQuery::extensionOf("/a/b.c/Localizable.strings"), "strings");
  EXPECT_EQ(FileTypeQuery::extensionOf("/a/b.c/README"), "");
  // A name that consists of a leading dot and a word has no extension.
  EXPECT_EQ(FileTypeQuery::extensionOf(".strings"), "");
  EXPECT_EQ(identifierForMimeType("text/x-gettext-translation"), "public.po");
  // The name itself is unknown, so the first ancestor decides; text/plain is never reached.
  EXPECT_EQ(identifierForMimeType("application/x-resx", {"application/xml", "text/plain"}), "public.xml");
  EXPECT_FALSE(identifierForMimeType("image/png"));
}

// Rows and fallbacks are checked side by side: csv has a row but no article, while unsupported has
// no row at all.
TEST(ImportFormats, NamesLinksAndDefaults) {
  EXPECT_EQ(name(F::androidXmlStrings), "strings.xml");
  EXPECT_EQ(description(F::xcodeStringCatalog), "String catalog (.xcstrings)");
  EXPECT_FALSE(helpArticleUrl(F::csv));
  EXPECT_FALSE(helpArticleUrl(F::unsupported));
  EXPECT_EQ(helpArticleUrl(F::poFile, "https://s"), "https://s/help/po-file");
  // The unsupported format is not counted; a format added to the table changes this number.
  EXPECT_EQ(importableFormats().size(), 10u);

  const auto csv = defaultFileSpecs(F::csv);
  EXPECT_EQ(csv.delimiterOption.text(), ",");
  EXPECT_EQ(csv.optionalEscapeCharacter.text(), "\"");
  // Differs from the struct's unixStyle default, so it shows that the options come from the
  // format's row.
  EXPECT_EQ(csv.newLine, NewLine::windowsStyle);
  EXPECT_EQ(defaultFileSpecs(F::json).headerRowOption.rawValue(), 0);
  EXPECT_EQ(defaultFileSpecs(F::poFile).unrealTextCollapseMode, UnrealTextCollapseMode::identicalTextIdentityAndSourceText);
  EXPECT_EQ(defaultFileSpecs(F::xliff).newLine, NewLine::doesntMatter);
  EXPECT_EQ(defaultFileSpecs(F::appleStrings).tableNameOption.text(), "Localizable");
  // Without a row the fallback is used, and it sets printfStyle where the struct alone would have
  // noPattern.
  EXPECT_EQ(defaultFileSpecs(F::unsupported).placeHolderPattern, SupportedPlaceholderPattern::printfStyle);
}

// Covers the choices offered for each format, which are separate from the defaults: for json the
// default header count is 0, but the availability here must be negative, meaning not applicable.
TEST(ImportFileSpecsAvailability, PerFormat) {
  ImportFileSpecsCalculatorImpl calc;
  const auto csv = calc.specs(F::csv);
  EXPECT_EQ(csv.headerRowOption.rawValue(), 1);
  EXPECT_EQ(csv.delimiterOption.text(), ",");
  EXPECT_EQ(csv.newLineOptions, (std::vector<NewLine>{NewLine::unixStyle, NewLine::windowsStyle}));
  EXPECT_TRUE(calc.specs(F::json).headerRowOption.rawValue() < 0);
  EXPECT_NE(calc.fileEncodingOptions(F::json), calc.fileEncodingOptions(F::poFile));
  EXPECT_EQ(calc.specs(F::poFile).unrealTextCollapseMode.size(), 3u);
  EXPECT_EQ(calc.fileVersionOptions(F::xliff).size(), 2u);
  EXPECT_FALSE(calc.specs(F::unsupported).isEmpty());
  EXPECT_TRUE(ImportFileSpecsAvailability::empty().isEmpty());
  // Runs over the whole enum, unsupported included, so that each of these lists has at least one
  // entry for every format.
  for (const auto format : allCases<SupportedImportFile>()) {
    const auto a = calc.specs(format);
    EXPECT_FALSE(a.fileEncodingOptions.empty() || a.pluralHandlingOptions.empty() || a.fileVersionOptions.empty() ||
                 a.newLineOptions.empty() || a.unrealTextCollapseMode.empty());
  }
}

// Finds no language in any file, so the construction test does not depend on real language
// detection.
class NoLanguage : public FileLanguageAnalyzer {
 public:
  KnownLanguage determineLanguage(SupportedImportFile, std::string_view) const override {
    return KnownLanguage::makeUnknown();
  }
  KnownLanguage language(std::string_view) const override { return KnownLanguage::makeUnknown(); }
};

// Each case gives a shown name and a declared type, and expects a format and a table name. The
// names try the cut at the last dot: "a.b.strings" keeps "a.b", "strings" is kept whole and
// ".strings" leaves nothing. A format without a table name, such as csv, is expected to read as an
// empty text.
TEST(ImportFileConstruction, FromDroppedFile) {
  FileTypeAnalyzerImpl type;
  LineEndingAnalyzerImpl lines;
  FileVersionAnalyzerImpl version;
  NoLanguage language;
  // ImportAnalysers holds references, so the four analysers have to be declared before it and
  // outlive it.
  const ImportAnalysers analysers{type, lines, version, language};
  struct Case {
    const char* name;
    U uti;
    F format;
    std::string tableName;
  } cases[] = {
      {"Localizable.strings", U::text, F::appleStrings, "Localizable"},
      {"InfoPlist.strings", U::appleStrings, F::appleStrings, "InfoPlist"},
      {"a.b.strings", U::appleStrings, F::appleStrings, "a.b"},
      {"strings", U::appleStrings, F::appleStrings, "strings"},
      {".strings", U::appleStrings, F::appleStrings, ""},
      {"Localizable.csv", U::commaSeperatedText, F::csv, ""},
      {"picture.png", U::png, F::unsupported, ""},
      // Shown with its folders, a file is still analysed by its own name.
      {"de.lproj/Localizable.strings", U::appleStrings, F::appleStrings, "Localizable"},
      {"res/values-de/strings.xml", U::xml, F::androidXmlStrings, ""},
  };
  for (const auto& c : cases) {
    // The contents follow the expected format: the Android case gets a resources element, and the
    // others get one .strings entry with a Windows line ending.
    const std::string contents = c.format == F::androidXmlStrings ? "<resources/>" : "\"a\" = \"b\";\r\n";
    const auto file = makeImportFile({contents, c.name, c.uti}, analysers, 3);
    EXPECT_EQ(file.supportedImportFile, c.format) << c.name;
    EXPECT_EQ(file.fileSpecs.tableNameOption.text(), c.tableName) << c.name;
    EXPECT_EQ(file.importOrder, 3);
    // The stub's unknown language must leave the selection unset, not store "unknown" as a choice.
    EXPECT_FALSE(file.selectedLanguage);
    EXPECT_EQ(file.status, ImportFileStatus::notYetImported());
  }
  // Two files made from equal input must still get different ids, since the id is random and not
  // derived from the contents.
  const auto a = makeImportFile({"x", "a.strings", U::appleStrings}, analysers, 0);
  const auto b = makeImportFile({"x", "a.strings", U::appleStrings}, analysers, 0);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.id.size(), 36u);
  // The hex digits must be upper case; a switch to "%02x" would almost certainly fail here.
  EXPECT_EQ(a.id.find_first_of("abcdef"), std::string::npos);

  // withFormat works on its own copy, so the original keeps its options while the id carries over
  // to the new file.
  const auto csv = withFormat(a, F::csv);
  EXPECT_EQ(csv.id, a.id);
  EXPECT_EQ(csv.fileSpecs, defaultFileSpecs(F::csv));
}

// Names and paths pair up by position, and the shown names come back in that same order. In the
// case where a path runs out, "/values/strings.xml" has only two parts and both are shared, so it
// is shown whole with its leading slash, while the longer path is told apart by its third part,
// "x". Files with equal paths, or with none, cannot be told apart and keep their names.
TEST(ImportFileConstruction, FilesSharingANameReadWithTheFoldersThatTellThemApart) {
  struct Case {
    const char* what;
    std::vector<std::string> names, paths, shown;
  } cases[] = {
      {"one folder up",
       {"strings.xml", "strings.xml", "de.po"},
       {"/p/res/values/strings.xml", "/p/res/values-de/strings.xml", "/p/de.po"},
       {"values/strings.xml", "values-de/strings.xml", "de.po"}},
      {"as many folders as it takes",
       {"strings.xml", "strings.xml"},
       {"/a/app/values/strings.xml", "/b/lib/values/strings.xml"},
       {"app/values/strings.xml", "lib/values/strings.xml"}},
      {"a walked folder's names grow from where they are",
       {"drop/values/strings.xml", "drop/values/strings.xml"},
       {"/x/drop/values/strings.xml", "/y/drop/values/strings.xml"},
       {"x/drop/values/strings.xml", "y/drop/values/strings.xml"}},
      {"a path that runs out is shown whole",
       {"strings.xml", "strings.xml"},
       {"/values/strings.xml", "/x/values/strings.xml"},
       {"/values/strings.xml", "x/values/strings.xml"}},
      {"the same file twice, or files without paths, keep their names",
       {"a.po", "a.po", "b.po", "b.po"},
       {"/p/a.po", "/p/a.po", "", ""},
       {"a.po", "a.po", "b.po", "b.po"}},
  };
  for (const auto& c : cases) EXPECT_EQ(distinctFileNames(c.names, c.paths), c.shown) << c.what;
}

}  // namespace import_model_tests
}  // namespace tavrine
