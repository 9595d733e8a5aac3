#include "Tavrine/export/model/ExportOptionAvailability.h"

namespace tavrine {

ExportOptionAvailability ExportOptionAvailabilityCalculatorImpl::availability(SupportedExportFile format) const {
  using I = IndentationOption;
  using E = SupportedFileEncoding;
  using P = SupportedPluralHandling;
  using V = SupportedFileVersion;
  ExportOptionAvailability a;
  a.indentationOptions = {I::notApplicable};
  a.fileEncodingOptions = {E::utf8};
  a.fileVersionOptions = {V::notApplicable};
  a.newLineOptions = {NewLine::doesntMatter};
  const std::vector<P> textPlurals{P::icu, P::json, P::none};
  switch (format) {
    case SupportedExportFile::appleStrings:
      a.defaultTableNameOption = TableNameOption("Localizable");
      a.pluralHandlingOptions = {P::iosStringsDict};
      break;
    case SupportedExportFile::xcodeStringCatalog:
      a.defaultTableNameOption = TableNameOption("Localizable");
      a.pluralHandlingOptions = {P::xcodeStringCatalog};
      break;
    case SupportedExportFile::json:
      a.defaultTableNameOption = TableNameOption("i18n");
      a.fileEncodingOptions = {E::utf8, E::utf16LE, E::utf16BE};
      a.pluralHandlingOptions = textPlurals;
      break;
    case SupportedExportFile::csv:
      a.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
      a.delimiterOption = DelimiterOption::hasDelimiter(",");
      a.defaultTableNameOption = TableNameOption("i18n");
      a.fieldEnclosedByOption = OptionalEscapeCharacter::character("\"");
      a.fileEncodingOptions = {E::utf8, E::utf16LE, E::utf16BE};
      a.pluralHandlingOptions = textPlurals;
      a.newLineOptions = {NewLine::unixStyle, NewLine::windowsStyle};
      break;
    case SupportedExportFile::unrealEnginePo:
      a.pluralHandlingOptions = {P::po};
      break;
    case SupportedExportFile::androidXml:
      a.defaultTableNameOption = TableNameOption("strings");
      a.indentationOptions = {I::indentByTab, I::indentByTwoSpaces, I::indentByFourSpaces};
      a.pluralHandlingOptions = {P::android};
      break;
    case SupportedExportFile::visualStudioResources:
      // The format's option default, as the template wizard sets it.
      a.defaultTableNameOption = TableNameOption("strings");
      a.indentationOptions = {I::indentByTab, I::indentByFourSpaces, I::indentByTwoSpaces, I::minimizeFileSize};
      a.pluralHandlingOptions = textPlurals;
      a.fileVersionOptions = {V::version2_0};
      break;
    case SupportedExportFile::unityXliff:
      a.defaultTableNameOption = TableNameOption("string_assets");
      a.indentationOptions = {I::indentByTab, I::indentByFourSpaces, I::indentByTwoSpaces, I::minimizeFileSize};
      a.pluralHandlingOptions = textPlurals;
      a.fileVersionOptions = {V::version1_2, V::version2_0};
      break;
    case SupportedExportFile::variousLocalizableDocument:
    case SupportedExportFile::unsupported:
      a.fileEncodingOptions = {E::notApplicable};
      a.pluralHandlingOptions = {P::none};
      break;
  }
  return a;
}

}  // namespace tavrine
