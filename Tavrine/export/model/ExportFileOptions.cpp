#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

ExportFileSpecsViewModel defaultExportOptions(SupportedExportFile format) {
  ExportFileSpecsViewModel o;
  o.headerRowOption = HeaderRowOption::notApplicable();
  o.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  o.pluralHandling = SupportedPluralHandling::none;
  o.newLine = NewLine::unixStyle;
  switch (format) {
    case SupportedExportFile::appleStrings:
      o.defaultTableNameOption = TableNameOption("Localizable");
      o.placeHolderPattern = SupportedPlaceholderPattern::iosStyle;
      o.pluralHandling = SupportedPluralHandling::iosStringsDict;
      break;
    case SupportedExportFile::xcodeStringCatalog:
      o.defaultTableNameOption = TableNameOption("Localizable");
      o.placeHolderPattern = SupportedPlaceholderPattern::iosStyle;
      o.pluralHandling = SupportedPluralHandling::xcodeStringCatalog;
      o.newLine = NewLine::doesntMatter;
      break;
    case SupportedExportFile::json:
      o.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
      o.indentationOption = IndentationOption::indentByTwoSpaces;
      o.defaultTableNameOption = TableNameOption("i18n");
      o.pluralHandling = SupportedPluralHandling::json;
      break;
    case SupportedExportFile::csv:
      o.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
      o.delimiterOption = DelimiterOption::hasDelimiter(",");
      o.defaultTableNameOption = TableNameOption("i18n");
      o.optionalEscapeCharacter = OptionalEscapeCharacter::character("\"");
      o.newLine = NewLine::windowsStyle;
      break;
    case SupportedExportFile::unrealEnginePo:
      o.pluralHandling = SupportedPluralHandling::po;
      o.newLine = NewLine::windowsStyle;
      break;
    case SupportedExportFile::androidXml:
      o.indentationOption = IndentationOption::indentByTab;
      o.defaultTableNameOption = TableNameOption("strings");
      o.placeHolderPattern = SupportedPlaceholderPattern::androidStyle;
      o.pluralHandling = SupportedPluralHandling::android;
      break;
    case SupportedExportFile::visualStudioResources:
      o.indentationOption = IndentationOption::indentByTab;
      o.defaultTableNameOption = TableNameOption("strings");
      o.placeHolderPattern = SupportedPlaceholderPattern::icuStyle;
      o.pluralHandling = SupportedPluralHandling::icu;
      o.fileVersion = SupportedFileVersion::version2_0;
      break;
    case SupportedExportFile::unityXliff:
      o.indentationOption = IndentationOption::indentByTab;
      o.defaultTableNameOption = TableNameOption("string_assets");
      o.placeHolderPattern = SupportedPlaceholderPattern::icuStyle;
      o.pluralHandling = SupportedPluralHandling::icu;
      o.fileVersion = SupportedFileVersion::version1_2;
      break;
    case SupportedExportFile::variousLocalizableDocument:
    case SupportedExportFile::unsupported:
      break;
  }
  return o;
}

std::string fallbackTableName(const ExportFileSpecsViewModel& options, std::string_view fallback) {
  const auto& name = options.defaultTableNameOption.rawValue();
  return isBlank(name) ? std::string(fallback) : name;
}

}  // namespace tavrine
