#include "Tavrine/import/model/ImportFormats.h"

#include "platform/strings/Strings.h"

namespace tavrine {

using F = SupportedImportFile;

std::string name(SupportedImportFile format) {
  switch (format) {
    case F::appleStrings: return "strings";
    case F::appleStringsDict: return "stringsdict";
    case F::json: return "json";
    case F::csv: return "csv";
    case F::excel: return "excel";
    case F::androidXmlStrings: return "strings.xml";
    case F::xliff: return "xliff";
    case F::resourcesFile: return "resources file";
    case F::poFile: return "PO file";
    case F::xcodeStringCatalog: return "String Catalog";
    case F::unsupported: break;
  }
  return platform::strings::localized("common_unknown");
}

std::string description(SupportedImportFile format) {
  switch (format) {
    case F::appleStrings: return "Localizable.strings";
    case F::appleStringsDict: return "Localizable.stringsdict";
    case F::json: return "JSON (.json)";
    case F::csv: return "comma separated values (.csv)";
    case F::excel: return "Excel (.xlsx)";
    case F::androidXmlStrings: return "strings.xml";
    case F::xliff: return "XLIFF (.xliff/.xlf)";
    case F::resourcesFile: return "Resources file (.resw/.resx)";
    case F::poFile: return "PO file (.po)";
    case F::xcodeStringCatalog: return "String catalog (.xcstrings)";
    case F::unsupported: break;
  }
  return platform::strings::localized("not_supported");
}

std::string_view iconName(SupportedImportFile format) {
  switch (format) {
    case F::appleStrings:
    case F::appleStringsDict:
    case F::xcodeStringCatalog: return "icon_file_apple";
    case F::json: return "icon_file_flat";
    case F::csv: return "icon_file_csv";
    case F::excel: return "icon_file_excel";
    case F::androidXmlStrings: return "icon_file_android";
    case F::xliff: return "icon_file_xliff";
    case F::resourcesFile: return "icon_file_visual_studio";
    case F::poFile: return "icon_file_object";
    case F::unsupported: break;
  }
  return "icon_file_unknown";
}

std::optional<std::string> helpArticleUrl(SupportedImportFile format, std::string_view supportSite) {
  const std::string site(supportSite);
  switch (format) {
    case F::appleStrings: return site + "/help/localizable-strings";
    case F::appleStringsDict: return site + "/help/localizable-stringsdict";
    case F::json: return site + "/help/json";
    case F::androidXmlStrings: return site + "/help/strings-xml";
    case F::xliff: return site + "/help/xliff-unity";
    case F::poFile: return site + "/help/po-file";
    case F::resourcesFile:
      return "https://learn.microsoft.com/en-us/windows/apps/design/globalizing/prepare-your-app-for-localization";
    case F::xcodeStringCatalog:
      return "https://developer.apple.com/documentation/xcode/"
             "localizing-and-varying-text-with-a-string-catalog#Add-a-string-catalog-to-your-project";
    case F::csv:
    case F::excel:
    case F::unsupported: break;
  }
  return std::nullopt;
}

ImportFileSpecs defaultFileSpecs(SupportedImportFile format) {
  using P = SupportedPlaceholderPattern;
  using H = SupportedPluralHandling;
  using V = SupportedFileVersion;
  ImportFileSpecs s;
  s.placeHolderPattern = P::printfStyle;
  s.newLine = defaultNewLine(format);
  const auto localizable = TableNameOption::hasTableName("Localizable");
  switch (format) {
    case F::appleStrings:
      s.tableNameOption = localizable;
      s.placeHolderPattern = P::iosStyle;
      s.pluralHandling = H::iosStrings;
      break;
    case F::appleStringsDict:
      s.tableNameOption = localizable;
      s.placeHolderPattern = P::iosStyle;
      s.pluralHandling = H::iosStringsDict;
      break;
    case F::json:
    case F::excel:
      s.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
      break;
    case F::csv:
      s.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
      s.delimiterOption = DelimiterOption::hasDelimiter(",");
      s.optionalEscapeCharacter = OptionalEscapeCharacter::character("\"");
      break;
    case F::androidXmlStrings:
      s.placeHolderPattern = P::androidStyle;
      s.pluralHandling = H::android;
      break;
    case F::xliff:
      s.placeHolderPattern = P::icuStyle;
      s.pluralHandling = H::icu;
      s.fileVersion = V::version1_2;
      break;
    case F::resourcesFile:
      s.placeHolderPattern = P::icuStyle;
      s.pluralHandling = H::icu;
      s.fileVersion = V::version2_0;
      break;
    case F::poFile:
      s.pluralHandling = H::po;
      s.unrealTextCollapseMode = UnrealTextCollapseMode::identicalTextIdentityAndSourceText;
      break;
    case F::xcodeStringCatalog:
      s.tableNameOption = localizable;
      s.placeHolderPattern = P::iosStyle;
      s.pluralHandling = H::xcodeStringCatalog;
      s.fileVersion = V::version1_0;
      break;
    case F::unsupported: break;
  }
  return s;
}

const std::vector<SupportedImportFile>& importableFormats() {
  static const std::vector<SupportedImportFile> formats = [] {
    std::vector<SupportedImportFile> out;
    for (const auto format : allCases<SupportedImportFile>()) {
      if (format != F::unsupported) out.push_back(format);
    }
    return out;
  }();
  return formats;
}

}  // namespace tavrine
