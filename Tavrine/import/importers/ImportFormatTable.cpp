/*
 * Holds one table row for each file format that can be imported: how its files are recognised,
 * which settings they start with, which choices are offered and which reader takes them. The table
 * is built on first use and then shared, read-only, by the lookups at the end. A row's function
 * members work on a file's contents: byContents tests for tell-tale text, versionIn and languageIn
 * parse the file for what it declares. Each row starts from startingSpecs and startingAvailability
 * and overrides what differs, so a change to those two reaches every format that does not set the
 * field itself.
 */
#include "Tavrine/import/importers/ImportFormatTable.h"

#include <unicode/regex.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/import/support/Xml.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace {

bool textHas(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Rows store this function rather than a reader, so a reader is made only when makeReader is
// called, and each call gives a new one.
template <class Reader>
std::shared_ptr<const FormatImporter> readerOf() {
  return std::make_shared<const Reader>();
}

// What a format's files start from before its row says otherwise.
ImportFileSpecs startingSpecs() {
  ImportFileSpecs s;
  s.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  s.newLine = NewLine::unixStyle;  // where a file's text does not tell
  return s;
}

// The first match of `regex` (case-insensitive) in `text`; none when there is
// none or the expression does not compile (logged).
std::optional<std::string> firstMatch(const std::string& regex, const std::string& text) {
  // ICU functions return at once if the status they are given already holds a failure, so it has
  // to start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(regex), UREGEX_CASE_INSENSITIVE, parseError, status));
  if (U_FAILURE(status)) {
    logEvent(LogEvent::fileParsingError, nullptr,
             "we were searching for the occurrance of msgid in a po file within file language analyzer", __FILE__,
             __func__, __LINE__);
    return std::nullopt;
  }
  const auto input = icu::UnicodeString::fromUTF8(text);  // the matcher keeps a reference to it
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  // A failed matcher and a text without a match both end as no value; unlike a bad expression,
  // neither is logged.
  if (U_FAILURE(status) || !matcher->find(status)) return std::nullopt;
  std::string out;
  // Group 0, the whole match, is appended to `out` as UTF-8.
  matcher->group(status).toUTF8String(out);
  return out;
}

// Only the exact texts "1.2" and "2.0" are recognised. A file that does not parse and one with
// another version, such as "2.1", give the same notApplicable.
SupportedFileVersion xliffVersion(std::string_view text) {
  pugi::xml_document document;
  if (!loadXml(document, text)) return SupportedFileVersion::notApplicable;
  const auto version = xliffVersionOf(document.document_element());
  if (version == "1.2") return SupportedFileVersion::version1_2;
  if (version == "2.0") return SupportedFileVersion::version2_0;
  return SupportedFileVersion::notApplicable;
}

// The target language: an attribute of the first <file> in 1.2, of the root in 2.0.
std::optional<DeclaredLanguage> xliffLanguage(std::string_view text, const std::function<SupportedFileVersion()>& version) {
  pugi::xml_document document;
  // Contents that are not XML give no value at all, while XML of an unrecognised version gives an
  // empty DeclaredLanguage, so a caller can tell the two apart.
  if (!loadXml(document, text)) return std::nullopt;
  const auto root = document.document_element();
  // The version comes as a function, so it is worked out only once the document has parsed.
  switch (version()) {
    // pugixml gives an empty text for a missing element or attribute, so a file without a target
    // language yields an empty code, not an error.
    case SupportedFileVersion::version1_2: return DeclaredLanguage{root.child("file").attribute("target-language").value()};
    case SupportedFileVersion::version2_0: return DeclaredLanguage{root.attribute("trgLang").value()};
    default: return DeclaredLanguage{};
  }
}

SupportedFileVersion stringCatalogVersion(std::string_view text) {
  const auto json = platform::parseJsonOrDiscarded(text);
  // Contents that are not valid JSON fail this test too, since a discarded value is not an object.
  if (json.is_object()) {
    const auto it = json.find("version");
    // The version must be the text "1.0". A JSON number 1.0 does not count, and the type is
    // checked first because get<std::string> throws on a number.
    if (it != json.end() && it->is_string() && it->get<std::string>() == "1.0") return SupportedFileVersion::version1_0;
  }
  return SupportedFileVersion::notApplicable;
}

// The source language, taken only as a code the languages know.
std::optional<DeclaredLanguage> stringCatalogLanguage(std::string_view text, const std::function<SupportedFileVersion()>&) {
  const auto json = platform::parseJsonOrDiscarded(text);
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find("sourceLanguage");
  // A missing source language and one that is not a text are treated alike, as none declared.
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return DeclaredLanguage{it->get<std::string>(), false};
}

SupportedFileVersion resourcesVersion(std::string_view text) {
  pugi::xml_document document;
  if (!loadXml(document, text)) return SupportedFileVersion::notApplicable;
  // Goes through the resheader elements until one named "version" holds "2.0"; a version header
  // with another value does not end the search.
  for (auto child : document.document_element().children("resheader")) {
    // For a missing attribute value() gives an empty text and never null, which strcmp requires.
    if (std::strcmp(child.attribute("name").value(), "version") != 0) continue;
    if (std::string_view(child.child("value").text().get()) == "2.0") return SupportedFileVersion::version2_0;
  }
  return SupportedFileVersion::notApplicable;
}

// The header's "Language:" field.
std::optional<DeclaredLanguage> poLanguage(std::string_view contents, const std::function<SupportedFileVersion()>&) {
  // The first decoding that succeeds is used. UTF-8 is tried first, and UTF-16 only where the
  // bytes are not valid UTF-8.
  auto text = decodeUtf8(contents);
  if (!text) text = decodeUtf16(contents, false);
  if (!text) text = decodeUtf16(contents, true);
  if (!text || isBlank(*text)) return std::nullopt;
  // Matches the whole quoted header line, including the backslash and n written at its end, as in
  // "Language: pt_BR\n". "Language-Team:" does not match, because only spaces may stand before the
  // colon, and an empty field does not because at least one character of a code is needed.
  const auto header = firstMatch(R"(\"\s*Language\s*:\s*(?:[a-z)]|\-|\_|[0-9])+\s*\\n\s*\")", *text);
  if (!header) return std::nullopt;
  // Searches only the line just found: from the example above it takes ": pt_BR". The capitals
  // match because firstMatch ignores case.
  const auto code = firstMatch(R"(:\s*(?:[a-z)]|\-|\_|[0-9])+\s*)", *header);
  if (!code) return std::nullopt;
  // Drops the colon and trims the rest, which leaves "pt_BR".
  return DeclaredLanguage{trimWhitespace(std::string_view(*code).substr(1))};
}

// What a format's files offer before its row says otherwise.
ImportFileSpecsAvailability startingAvailability() {
  // A row that sets one of these lists replaces it whole, so its own list must repeat any default
  // choice it wants to keep.
  ImportFileSpecsAvailability a;
  a.headerRowOption = HeaderRowOption::notApplicable();
  a.fileEncodingOptions = {SupportedFileEncoding::utf8};
  a.pluralHandlingOptions = {SupportedPluralHandling::icu, SupportedPluralHandling::json, SupportedPluralHandling::none};
  a.fileVersionOptions = {SupportedFileVersion::notApplicable};
  a.newLineOptions = {NewLine::doesntMatter};
  a.unrealTextCollapseMode = {UnrealTextCollapseMode::notApplicable};
  return a;
}

// Builds the rows in the order importFormatRows gives them and importFileExtensions lists their
// extensions. The lookups take the first row that matches, so a format or API name used in two
// rows would hide the later one.
std::vector<ImportFormatRow> makeImportRows() {
  using F = SupportedImportFile;
  using U = SupportedFileUti;
  using Placeholder = SupportedPlaceholderPattern;
  using H = SupportedPluralHandling;
  using V = SupportedFileVersion;
  using E = SupportedFileEncoding;
  // The starting table name of the three Apple formats, used in both their default settings and
  // their offered options.
  const auto kLocalizable = TableNameOption::hasTableName("Localizable");
  std::vector<ImportFormatRow> rows;
  {
    ImportFormatRow r;
    r.format = F::appleStrings;
    r.apiName = "strings";
    r.name = "strings";
    r.description = "Localizable.strings";
    r.iconName = "icon_file_apple";
    r.extensions = {"strings", "txt"};
    r.types = {{U::appleStrings, {}, {}}, {U::text, "strings", {}}};
    r.helpArticle = "/help/localizable-strings";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.tableNameOption = kLocalizable;
    r.defaultSpecs.placeHolderPattern = Placeholder::iosStyle;
    r.defaultSpecs.pluralHandling = H::iosStrings;
    r.availability = startingAvailability();
    r.availability.tableNameOption = kLocalizable;
    // Only one plural handling is offered, the one set as the default above, so a .strings file
    // leaves no choice here.
    r.availability.pluralHandlingOptions = {H::iosStrings};
    r.availability.newLineOptions = {NewLine::unixStyle};
    r.makeReader = readerOf<StringsFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::appleStringsDict;
    r.apiName = "stringsdict";
    r.name = "stringsdict";
    r.description = "Localizable.stringsdict";
    r.iconName = "icon_file_apple";
    r.extensions = {"stringsdict", "plist"};
    r.types = {{U::appleStringsDict, {}, {}}, {U::xmlPropertyList, "stringsdict", {}}};
    // textHas compares case-sensitively and searches the whole text. The doctype is common to XML
    // property lists, so this test alone does not prove that a file holds plural texts.
    r.byContents = [](std::string_view text) { return textHas(text, "<!DOCTYPE plist"); };
    // The four rows with a byContents test carry the numbers 1 to 4, each used once: stringsdict,
    // Android XML, XLIFF and then the resources file. They do not follow the order of the rows.
    r.contentCheckOrder = 1;
    r.helpArticle = "/help/localizable-stringsdict";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.tableNameOption = kLocalizable;
    r.defaultSpecs.placeHolderPattern = Placeholder::iosStyle;
    r.defaultSpecs.pluralHandling = H::iosStringsDict;
    r.availability = startingAvailability();
    r.availability.tableNameOption = kLocalizable;
    r.availability.pluralHandlingOptions = {H::iosStringsDict};
    r.availability.newLineOptions = {NewLine::unixStyle};
    r.makeReader = readerOf<StringsDictFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::xliff;
    r.apiName = "xliff";
    r.name = "xliff";
    r.description = "XLIFF (.xliff/.xlf)";
    r.iconName = "icon_file_xliff";
    r.extensions = {"xliff", "xlf"};
    r.types = {{U::xliff, {}, {}}};
    // Testing for the closing tag avoids depending on the attributes of the opening one, which
    // differ between versions and tools.
    r.byContents = [](std::string_view text) { return textHas(text, "</xliff>"); };
    r.contentCheckOrder = 3;
    // The language sits in a different place in each version, so xliffLanguage depends on what
    // this function finds.
    r.versionIn = xliffVersion;
    r.languageIn = xliffLanguage;
    r.helpArticle = "/help/xliff-unity";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.newLine = NewLine::doesntMatter;
    r.defaultSpecs.placeHolderPattern = Placeholder::icuStyle;
    r.defaultSpecs.pluralHandling = H::icu;
    // The default is one of the two versions offered below; both are versions that xliffVersion
    // can recognise.
    r.defaultSpecs.fileVersion = V::version1_2;
    r.availability = startingAvailability();
    r.availability.fileVersionOptions = {V::version1_2, V::version2_0};
    r.makeReader = readerOf<XliffFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::xcodeStringCatalog;
    r.apiName = "xcstrings";
    r.name = "String Catalog";
    r.description = "String catalog (.xcstrings)";
    r.iconName = "icon_file_apple";
    r.extensions = {"xcstrings"};
    r.namesItsLanguages = true;
    r.types = {{U::xcodeStringCatalog, {}, {}}};
    r.versionIn = stringCatalogVersion;
    r.languageIn = stringCatalogLanguage;
    r.helpArticle =
        "https://developer.apple.com/documentation/xcode/"
        "localizing-and-varying-text-with-a-string-catalog#Add-a-string-catalog-to-your-project";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.tableNameOption = kLocalizable;
    r.defaultSpecs.placeHolderPattern = Placeholder::iosStyle;
    r.defaultSpecs.pluralHandling = H::xcodeStringCatalog;
    // The only version offered, and the only one stringCatalogVersion recognises.
    r.defaultSpecs.fileVersion = V::version1_0;
    r.availability = startingAvailability();
    r.availability.tableNameOption = kLocalizable;
    r.availability.pluralHandlingOptions = {H::xcodeStringCatalog};
    r.availability.fileVersionOptions = {V::version1_0};
    r.makeReader = readerOf<StringCatalogImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::androidXmlStrings;
    r.apiName = "xml";
    r.name = "strings.xml";
    r.description = "strings.xml";
    r.iconName = "icon_file_android";
    r.extensions = {"xml"};
    r.types = {{U::xml, {}, "strings"}};
    // Both resources tags must be there, and at least one text or plural entry. An Android
    // resource file that holds only colours, for example, has the tags but is not taken for a file
    // of texts.
    r.byContents = [](std::string_view text) {
      return textHas(text, "<resources>") && textHas(text, "</resources>") &&
             (textHas(text, "<string name=") || textHas(text, "<plurals name="));
    };
    r.contentCheckOrder = 2;
    r.optionsButtonTitle = "common_inspect";
    r.helpArticle = "/help/strings-xml";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.newLine = NewLine::doesntMatter;
    r.defaultSpecs.placeHolderPattern = Placeholder::androidStyle;
    r.defaultSpecs.pluralHandling = H::android;
    r.availability = startingAvailability();
    r.availability.pluralHandlingOptions = {H::android};
    r.makeReader = readerOf<AndroidXmlFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::resourcesFile;
    r.apiName = "resx";
    r.name = "resources file";
    r.description = "Resources file (.resw/.resx)";
    r.iconName = "icon_file_visual_studio";
    r.extensions = {"resw", "resx"};
    r.types = {{U::resw, {}, {}}};
    // Both pieces of text are required: the header's name and the MIME type that .resx files state
    // as its value.
    r.byContents = [](std::string_view text) {
      return textHas(text, "<resheader name=\"resmimetype\">") && textHas(text, "<value>text/microsoft-resx</value>");
    };
    r.contentCheckOrder = 4;
    r.versionIn = resourcesVersion;
    r.helpArticle = "https://learn.microsoft.com/en-us/windows/apps/design/globalizing/prepare-your-app-for-localization";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.newLine = NewLine::doesntMatter;
    r.defaultSpecs.placeHolderPattern = Placeholder::icuStyle;
    r.defaultSpecs.pluralHandling = H::icu;
    r.defaultSpecs.fileVersion = V::version2_0;
    r.availability = startingAvailability();
    // Only 2.0 is offered, which is also the one version resourcesVersion looks for.
    r.availability.fileVersionOptions = {V::version2_0};
    r.makeReader = readerOf<ResourcesFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::csv;
    r.apiName = "csv";
    r.name = "csv";
    r.description = "comma separated values (.csv)";
    r.iconName = "icon_file_csv";
    r.extensions = {"csv"};
    r.types = {{U::commaSeperatedText, {}, {}}};
    r.defaultSpecs = startingSpecs();
    // Where the text does not tell, a CSV file starts from Windows line ends, unlike the Unix ones
    // of startingSpecs. Both are offered below.
    r.defaultSpecs.newLine = NewLine::windowsStyle;
    r.defaultSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
    r.defaultSpecs.delimiterOption = DelimiterOption::hasDelimiter(",");
    r.defaultSpecs.optionalEscapeCharacter = OptionalEscapeCharacter::character("\"");
    r.availability = startingAvailability();
    r.availability.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
    r.availability.delimiterOption = DelimiterOption::hasDelimiter(",");
    r.availability.fieldEnclosedByOption = OptionalEscapeCharacter::character("\"");
    // Replaces the UTF-8-only default. CSV, JSON and PO are the formats here that also offer the
    // two UTF-16 byte orders.
    r.availability.fileEncodingOptions = {E::utf8, E::utf16LE, E::utf16BE};
    r.availability.newLineOptions = {NewLine::unixStyle, NewLine::windowsStyle};
    // The csv, excel and json rows all use this reader class, so a change to it affects three
    // formats.
    r.makeReader = readerOf<CsvAndJsonFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    // No apiName is set for this format, so importFormatRowNamed never returns this row; the other
    // rows each have one.
    r.format = F::excel;
    r.name = "excel";
    r.description = "Excel (.xlsx)";
    r.iconName = "icon_file_excel";
    r.extensions = {"xlsx"};
    r.types = {{U::excel, {}, {}}};
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.newLine = NewLine::windowsStyle;
    r.defaultSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
    r.availability = startingAvailability();
    r.availability.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
    r.makeReader = readerOf<CsvAndJsonFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::json;
    r.apiName = "json";
    r.name = "json";
    r.description = "JSON (.json)";
    r.iconName = "icon_file_flat";
    r.extensions = {"json"};
    r.types = {{U::json, {}, {}}};
    r.helpArticle = "/help/json";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
    r.availability = startingAvailability();
    r.availability.fileEncodingOptions = {E::utf8, E::utf16LE, E::utf16BE};
    r.makeReader = readerOf<CsvAndJsonFileImporter>;
    rows.push_back(std::move(r));
  }
  {
    ImportFormatRow r;
    r.format = F::poFile;
    r.apiName = "po";
    r.name = "PO file";
    r.description = "PO file (.po)";
    r.iconName = "icon_file_object";
    r.extensions = {"po", "pot"};
    r.types = {{U::portableObject, {}, {}}};
    // The language comes from the "Language:" header field. There is no versionIn, and the version
    // options stay at notApplicable.
    r.languageIn = poLanguage;
    r.helpArticle = "/help/po-file";
    r.defaultSpecs = startingSpecs();
    r.defaultSpecs.pluralHandling = H::po;
    // The starting mode is also the first of the three offered below. This is the only row that
    // replaces the notApplicable collapse mode.
    r.defaultSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::identicalTextIdentityAndSourceText;
    r.availability = startingAvailability();
    r.availability.pluralHandlingOptions = {H::po};
    // Offers the encodings of the CSV and JSON rows, but with UTF-16BE ahead of UTF-16LE.
    r.availability.fileEncodingOptions = {E::utf8, E::utf16BE, E::utf16LE};
    r.availability.newLineOptions = {NewLine::unixStyle, NewLine::windowsStyle};
    r.availability.unrealTextCollapseMode = {UnrealTextCollapseMode::identicalTextIdentityAndSourceText,
                                             UnrealTextCollapseMode::identicalNamespaceAndSourceText,
                                             UnrealTextCollapseMode::fileIsNotExportedFromUnreal};
    r.makeReader = readerOf<PoFileImporter>;
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

const std::vector<ImportFormatRow>& importFormatRows() {
  // Initialised once, on the first call, even if several threads make it at the same time. The
  // table is const and lives until the program ends, so pointers to its rows stay valid.
  static const std::vector<ImportFormatRow> rows = makeImportRows();
  return rows;
}

// Gives null for a format without a row, so the result needs a check before use. The pointer leads
// into the shared table and must not be deleted.
const ImportFormatRow* importFormatRow(SupportedImportFile format) {
  const auto& rows = importFormatRows();
  const auto found = std::find_if(rows.begin(), rows.end(), [format](const auto& row) { return row.format == format; });
  return found != rows.end() ? &*found : nullptr;
}

const ImportFormatRow* importFormatRowNamed(std::string_view apiName) {
  // An empty name would otherwise match a row whose apiName was left empty. Other names are
  // compared exactly, so "CSV" does not find "csv".
  if (apiName.empty()) return nullptr;
  const auto& rows = importFormatRows();
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.apiName == apiName; });
  return found != rows.end() ? &*found : nullptr;
}

std::vector<std::string_view> importFileExtensions() {
  std::vector<std::string_view> out;
  for (const auto& row : importFormatRows()) {
    for (const auto extension : row.extensions) {
      // Keeps the first place of a repeated extension, so the order follows the rows: "strings",
      // "txt", "stringsdict" and so on. The rows share none at present; the check keeps the list
      // free of duplicates if a new row repeats one.
      if (std::find(out.begin(), out.end(), extension) == out.end()) out.push_back(extension);
    }
  }
  return out;
}

}  // namespace tavrine
