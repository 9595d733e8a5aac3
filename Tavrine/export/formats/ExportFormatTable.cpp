/*
 * Builds one immutable list of rows, each holding the values and the writer factory of one export
 * format, and answers lookups into it. The list is made on the first call of exportFormatRows and
 * lives to the end of the program, so the references and pointers handed out stay valid. A lookup
 * by enum value always yields a row, falling back to the last one, while a lookup by backend name
 * can yield null. The name and icon helpers go through the enum lookup. The order of the blocks
 * matters: the unsupported row has to be added last.
 */
#include "Tavrine/export/formats/ExportFormatTable.h"

#include <algorithm>

#include "Tavrine/export/formats/ExportFormatWriters.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// What every format starts from before its row says otherwise.
ExportFileSpecsViewModel baseOptions() {
  // Every row overwrites some of these after calling this function, so the call has to come before
  // the row's own option lines; calling it later would wipe them.
  ExportFileSpecsViewModel o;
  o.headerRowOption = HeaderRowOption::notApplicable();
  o.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  o.pluralHandling = SupportedPluralHandling::none;
  o.newLine = NewLine::unixStyle;
  return o;
}

ExportOptionAvailability baseAvailability() {
  // The narrowest choice: each list holds a single entry, so a format offers no real choice until
  // its row assigns a longer list. Rows replace a list as a whole and do not append to it, so a
  // row that widens the encodings has to name utf8 again.
  ExportOptionAvailability a;
  a.indentationOptions = {IndentationOption::notApplicable};
  a.fileEncodingOptions = {SupportedFileEncoding::utf8};
  a.fileVersionOptions = {SupportedFileVersion::notApplicable};
  // Only the CSV row replaces this with real line endings to pick from. The other rows keep the
  // single doesntMatter entry, whatever newLine their default options start with.
  a.newLineOptions = {NewLine::doesntMatter};
  return a;
}

// Each block fills a fresh row and moves it into the list, so nothing carries over from one format
// to the next. A field that a block leaves out keeps the default from ExportFormatRow: no
// escaping, no writer, no wizard family, a base file that can be separate. The row's texts are
// views of string literals, which live as long as the program; a view of a temporary string would
// dangle.
std::vector<ExportFormatRow> makeExportRows() {
  using F = SupportedExportFile;
  using Family = ExportFormatFamily;
  using I = IndentationOption;
  using E = SupportedFileEncoding;
  using P = SupportedPluralHandling;
  using V = SupportedFileVersion;
  using Placeholder = SupportedPlaceholderPattern;
  // Shared by the JSON, CSV, resw and XLIFF rows, whose texts can hold the plural forms in
  // themselves. The round-trip test looks for the json entry here to decide how it writes plurals.
  const std::vector<P> kTextPlurals{P::icu, P::json, P::none};
  std::vector<ExportFormatRow> rows;
  // Takes the row by value and moves it on, so r is spent after the call and has to be filled
  // completely before it.
  const auto add = [&](ExportFormatRow row) { rows.push_back(std::move(row)); };

  {
    ExportFormatRow r;
    r.format = F::appleStrings;
    r.apiName = "strings";
    r.nameKey = "file_format_apple_strings";
    r.iconName = "icon_file_apple";
    r.wizardFamily = Family::xcode;
    r.fallbackTableName = "Localizable";
    // The first pattern is for the archive, the second for a folder or repository. With the
    // language tag de and the table Localizable they give /de.lproj/Localizable.strings and
    // /src/de.lproj/Localizable.strings.
    r.path = ExportPathPattern{"/{language_tag}.lproj/{table_name}.strings", "/src/{language_tag}.lproj/{table_name}.strings"};
    r.basePath = ExportPathPattern{"/Base.lproj/{table_name}.strings", "/src/Base.lproj/{table_name}.strings"};
    r.pathNoteKey = "additional_information_for_apple_strings_file";
    r.defaultOptions = baseOptions();
    // The table name stands in two places on purpose: here as the value a new template starts
    // with, and below in the availability as part of what the format allows. Change both together,
    // along with fallbackTableName.
    r.defaultOptions.defaultTableNameOption = TableNameOption("Localizable");
    r.defaultOptions.placeHolderPattern = Placeholder::iosStyle;
    r.defaultOptions.pluralHandling = P::iosStringsDict;
    r.availability = baseAvailability();
    r.availability.defaultTableNameOption = TableNameOption("Localizable");
    // One entry, the same as the default above. A default missing from its list of options would
    // start a template on a value that the format does not offer.
    r.availability.pluralHandlingOptions = {P::iosStringsDict};
    r.escaping = TextEscaping::backslashAndQuote;
    r.makeWriter = makeAppleStringsWriter;
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    r.format = F::xcodeStringCatalog;
    r.apiName = "xcstrings";
    r.nameKey = "file_format_xcode_string_catalog";
    r.iconName = "icon_file_apple";
    r.wizardFamily = Family::xcode;
    r.fallbackTableName = "Localizable";
    r.path = ExportPathPattern{"/i18n/{table_name}.xcstrings", "/src/i18n/{table_name}.xcstrings"};
    // Base and translated files share one template, since there is no language part in the path.
    // It has to be assigned after path, which it copies.
    r.basePath = r.path;
    // A catalog holds every language in one file.
    r.separateBaseFile = false;
    // The catalog is made whole, in one step.
    r.cancellable = false;
    r.defaultOptions = baseOptions();
    r.defaultOptions.defaultTableNameOption = TableNameOption("Localizable");
    r.defaultOptions.placeHolderPattern = Placeholder::iosStyle;
    r.defaultOptions.pluralHandling = P::xcodeStringCatalog;
    r.defaultOptions.newLine = NewLine::doesntMatter;
    r.availability = baseAvailability();
    r.availability.defaultTableNameOption = TableNameOption("Localizable");
    r.availability.pluralHandlingOptions = {P::xcodeStringCatalog};
    r.makeWriter = makeStringCatalogWriter;
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    r.format = F::json;
    r.apiName = "json";
    r.nameKey = "file_format_web_json";
    r.iconName = "icon_file_flat";
    r.wizardFamily = Family::web;
    r.fallbackTableName = "i18n";
    r.path = ExportPathPattern{"/{project_name}/{locale_id}.json", "/src/{table_name}/{locale_id}.json"};
    r.basePath = ExportPathPattern{"/{project_name}/base.json", "/src/{table_name}/base.json"};
    r.defaultOptions = baseOptions();
    r.defaultOptions.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
    r.defaultOptions.indentationOption = I::indentByTwoSpaces;
    r.defaultOptions.defaultTableNameOption = TableNameOption("i18n");
    r.defaultOptions.pluralHandling = P::json;
    r.availability = baseAvailability();
    r.availability.defaultTableNameOption = TableNameOption("i18n");
    // Replaces the utf8-only list from baseAvailability, which is why utf8 is named again.
    r.availability.fileEncodingOptions = {E::utf8, E::utf16LE, E::utf16BE};
    // All three ways to write plurals are offered, and the default above, P::json, is one of them.
    r.availability.pluralHandlingOptions = kTextPlurals;
    r.makeWriter = makeJsonWriter;
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    r.format = F::csv;
    r.apiName = "csv";
    r.nameKey = "file_format_csv";
    r.iconName = "icon_file_csv";
    r.wizardFamily = Family::other;
    r.fallbackTableName = "i18n";
    r.path = ExportPathPattern{"/{project_name}/{table_name}/{locale_id}.csv", "/src/{table_name}/{locale_id}.csv"};
    r.basePath = ExportPathPattern{"/{project_name}/{table_name}.csv", "/src/{table_name}.csv"};
    r.defaultOptions = baseOptions();
    r.defaultOptions.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
    r.defaultOptions.delimiterOption = DelimiterOption::hasDelimiter(",");
    r.defaultOptions.defaultTableNameOption = TableNameOption("i18n");
    // The quote that may enclose a field. The availability below names the same character, and the
    // escaping doubles it inside a text, so a field with the text a"b is written with a""b. The
    // three settings belong together.
    r.defaultOptions.optionalEscapeCharacter = OptionalEscapeCharacter::character("\"");
    // Starts with Windows line endings in place of the Unix ones from baseOptions; the
    // availability below offers both.
    r.defaultOptions.newLine = NewLine::windowsStyle;
    r.availability = baseAvailability();
    r.availability.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
    r.availability.delimiterOption = DelimiterOption::hasDelimiter(",");
    r.availability.defaultTableNameOption = TableNameOption("i18n");
    r.availability.fieldEnclosedByOption = OptionalEscapeCharacter::character("\"");
    r.availability.fileEncodingOptions = {E::utf8, E::utf16LE, E::utf16BE};
    r.availability.pluralHandlingOptions = kTextPlurals;
    r.availability.newLineOptions = {NewLine::unixStyle, NewLine::windowsStyle};
    r.escaping = TextEscaping::doubledQuote;
    r.makeWriter = makeCsvWriter;
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    r.format = F::unrealEnginePo;
    r.apiName = "po";
    r.nameKey = "file_format_po";
    r.iconName = "icon_file_object";
    r.wizardFamily = Family::unrealEngine;
    r.fallbackTableName = "localizable";
    // With this set, localizable is used only for a project without a name. No other row sets it.
    r.tableNamedAfterProject = true;
    r.path = ExportPathPattern{"/{project_name}/{language_tag}.po", "/src/{language_tag}.po"};
    r.basePath = ExportPathPattern{"/{project_name}/{table_name}.po", "/src/{table_name}.po"};
    r.defaultOptions = baseOptions();
    r.defaultOptions.pluralHandling = P::po;
    r.defaultOptions.newLine = NewLine::windowsStyle;
    r.availability = baseAvailability();
    // The default options and availability of this row carry no table name option, unlike those of
    // the other rows with a writer.
    r.availability.pluralHandlingOptions = {P::po};
    r.makeWriter = makePoWriter;
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    r.format = F::androidXml;
    r.apiName = "xml";
    r.nameKey = "file_format_android_strings";
    r.iconName = "icon_file_android";
    r.wizardFamily = Family::androidStudio;
    r.fallbackTableName = "strings";
    // With the tag de and the table strings this gives /res/values-de/strings.xml, while the base
    // pattern below gives /res/values/strings.xml. Android falls back to the unqualified folder
    // when no qualified one matches the device's language.
    r.path = ExportPathPattern{"/res/values-{android_language_tag}/{table_name}.xml",
                               "/src/res/values-{android_language_tag}/{table_name}.xml"};
    r.basePath = ExportPathPattern{"/res/values/{table_name}.xml", "/src/res/values/{table_name}.xml"};
    // The base language goes to "values" without a qualifier.
    r.separateBaseFileByDefault = true;
    r.defaultOptions = baseOptions();
    r.defaultOptions.indentationOption = I::indentByTab;
    r.defaultOptions.defaultTableNameOption = TableNameOption("strings");
    r.defaultOptions.placeHolderPattern = Placeholder::androidStyle;
    r.defaultOptions.pluralHandling = P::android;
    r.availability = baseAvailability();
    r.availability.defaultTableNameOption = TableNameOption("strings");
    r.availability.indentationOptions = {I::indentByTab, I::indentByTwoSpaces, I::indentByFourSpaces};
    r.availability.pluralHandlingOptions = {P::android};
    // XML reserves characters such as & and <, so a text with them has to be written with entities
    // or the file would not parse.
    r.escaping = TextEscaping::xmlEntities;
    r.makeWriter = makeAndroidXmlWriter;
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    r.format = F::visualStudioResources;
    r.apiName = "resx";
    r.nameKey = "file_format_resw";
    r.iconName = "icon_file_visual_studio";
    r.wizardFamily = Family::visualStudio;
    r.fallbackTableName = "strings";
    r.path = ExportPathPattern{"/Strings/{language_tag}/{table_name}.resw", "/src/Strings/{language_tag}/{table_name}.resw"};
    r.basePath = ExportPathPattern{"/Strings/{table_name}.resw", "/src/Strings/{table_name}.resw"};
    r.defaultOptions = baseOptions();
    r.defaultOptions.indentationOption = I::indentByTab;
    r.defaultOptions.defaultTableNameOption = TableNameOption("strings");
    r.defaultOptions.placeHolderPattern = Placeholder::icuStyle;
    r.defaultOptions.pluralHandling = P::icu;
    // The single version in fileVersionOptions below, so a template starts on the one value it can
    // have.
    r.defaultOptions.fileVersion = V::version2_0;
    r.availability = baseAvailability();
    // The format's option default, as the template wizard sets it.
    r.availability.defaultTableNameOption = TableNameOption("strings");
    r.availability.indentationOptions = {I::indentByTab, I::indentByFourSpaces, I::indentByTwoSpaces,
                                         I::minimizeFileSize};
    r.availability.pluralHandlingOptions = kTextPlurals;
    r.availability.fileVersionOptions = {V::version2_0};
    r.escaping = TextEscaping::xmlEntities;
    r.makeWriter = makeReswWriter;
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    r.format = F::unityXliff;
    r.apiName = "xliff";
    r.nameKey = "file_format_xliff";
    r.iconName = "icon_file_unity";
    r.wizardFamily = Family::unity;
    r.fallbackTableName = "string_assets";
    r.path = ExportPathPattern{"/{project_name}{locale_id}.xliff", "/src/Strings/{table_name}/{locale_id}.xliff"};
    r.basePath = ExportPathPattern{"/{project_name}/{table_name}.xliff", "/src/Strings/{table_name}.xliff"};
    r.defaultOptions = baseOptions();
    r.defaultOptions.indentationOption = I::indentByTab;
    r.defaultOptions.defaultTableNameOption = TableNameOption("string_assets");
    r.defaultOptions.placeHolderPattern = Placeholder::icuStyle;
    r.defaultOptions.pluralHandling = P::icu;
    r.defaultOptions.fileVersion = V::version1_2;
    r.availability = baseAvailability();
    r.availability.defaultTableNameOption = TableNameOption("string_assets");
    r.availability.indentationOptions = {I::indentByTab, I::indentByFourSpaces, I::indentByTwoSpaces,
                                         I::minimizeFileSize};
    r.availability.pluralHandlingOptions = kTextPlurals;
    // The default, version1_2, is one of the two versions on offer. Both go through the same
    // writer, which passes the options on to the generator.
    r.availability.fileVersionOptions = {V::version1_2, V::version2_0};
    r.makeWriter = makeXliffWriter;
    add(std::move(r));
  }
  {
    // Asset projects' documents: the asset generator exports them, no text writer.
    ExportFormatRow r;
    // No apiName, wizardFamily or makeWriter is set: the backend lookup cannot find this row, the
    // wizard does not offer it, and callers have to check makeWriter before calling it.
    r.format = F::variousLocalizableDocument;
    r.nameKey = "title_localizable_content";
    r.iconName = "icon_file_flat";
    // Built from the key and the document's own file name and extension, not from a table. The
    // locale in the name keeps translations apart: for de, a file intro.pdf becomes intro.de.pdf,
    // and the base file stays intro.pdf.
    r.path = ExportPathPattern{"/{project_name}/{key}/{file_name}.{locale_id}.{file_extension}",
                               "/{key}/{file_name}.{locale_id}.{file_extension}"};
    r.basePath = ExportPathPattern{"/{project_name}/{key}/{file_name}.{file_extension}", "/{key}/{file_name}.{file_extension}"};
    r.defaultOptions = baseOptions();
    r.availability = baseAvailability();
    r.availability.fileEncodingOptions = {E::notApplicable};
    r.availability.pluralHandlingOptions = {P::none};
    add(std::move(r));
  }
  {
    ExportFormatRow r;
    // Keep this block last: exportFormatRow returns rows.back() for a format without a row. Both
    // path templates stay empty here, so readers of path and basePath have to test them first.
    r.format = F::unsupported;
    r.nameKey = "not_supported";
    r.iconName = "icon_file_unknown";
    r.defaultOptions = baseOptions();
    r.availability = baseAvailability();
    r.availability.fileEncodingOptions = {E::notApplicable};
    r.availability.pluralHandlingOptions = {P::none};
    add(std::move(r));
  }
  // Never empty, which exportFormatRow relies on when it calls back().
  return rows;
}

}  // namespace

const std::vector<ExportFormatRow>& exportFormatRows() {
  // Built once, on the first call; C++ makes the initialization of a local static safe when
  // several threads arrive together. Nothing changes the list afterwards, so addresses of its rows
  // can be kept and compared.
  static const std::vector<ExportFormatRow> rows = makeExportRows();
  return rows;
}

// Searches by the format field, not by position, so a shift in the enum's order cannot return the
// wrong row. It never fails: a format without a row gets the unsupported one.
const ExportFormatRow& exportFormatRow(SupportedExportFile format) {
  const auto& rows = exportFormatRows();
  const auto found = std::find_if(rows.begin(), rows.end(), [format](const auto& row) { return row.format == format; });
  return found != rows.end() ? *found : rows.back();
}

const ExportFormatRow* exportFormatRowNamed(std::string_view apiName) {
  // Two rows have an empty apiName. Without this check an empty name would match the first of
  // them, the row for localizable documents, and not give null.
  if (apiName.empty()) return nullptr;
  const auto& rows = exportFormatRows();
  // The match is exact, so case counts: "po" finds a row and "PO" finds none. The first match
  // wins, so two rows with one name would hide the second.
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.apiName == apiName; });
  return found != rows.end() ? &*found : nullptr;
}

std::string_view exportFormatNameKey(SupportedExportFile format) { return exportFormatRow(format).nameKey; }

// The table holds only the key; the text is looked up on each call. A format without a row gets
// the text for not_supported.
std::string exportFormatName(SupportedExportFile format) {
  return platform::strings::localized(std::string(exportFormatNameKey(format)));
}

std::string_view exportFormatIconName(SupportedExportFile format) { return exportFormatRow(format).iconName; }

}  // namespace tavrine
