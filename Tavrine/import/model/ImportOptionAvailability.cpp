#include "Tavrine/import/model/ImportOptionAvailability.h"

namespace tavrine {

using F = SupportedImportFile;
using E = SupportedFileEncoding;
using H = SupportedPluralHandling;
using V = SupportedFileVersion;

ImportFileSpecsAvailability ImportFileSpecsCalculatorImpl::specs(SupportedImportFile format) const {
  ImportFileSpecsAvailability a;
  const bool tabular = format == F::csv || format == F::excel;
  a.headerRowOption = tabular ? HeaderRowOption::canHaveHeaderRow(1) : HeaderRowOption::notApplicable();
  if (format == F::csv) {
    a.delimiterOption = DelimiterOption::hasDelimiter(",");
    a.fieldEnclosedByOption = OptionalEscapeCharacter::character("\"");
  }
  if (format == F::appleStrings || format == F::appleStringsDict || format == F::xcodeStringCatalog)
    a.tableNameOption = TableNameOption::hasTableName("Localizable");
  a.fileEncodingOptions = fileEncodingOptions(format);
  a.pluralHandlingOptions = pluralHandlingOptions(format);
  a.fileVersionOptions = fileVersionOptions(format);
  a.newLineOptions = newLineOptions(format);
  if (format == F::poFile) {
    a.unrealTextCollapseMode = {UnrealTextCollapseMode::identicalTextIdentityAndSourceText,
                                UnrealTextCollapseMode::identicalNamespaceAndSourceText,
                                UnrealTextCollapseMode::fileIsNotExportedFromUnreal};
  } else {
    a.unrealTextCollapseMode = {UnrealTextCollapseMode::notApplicable};
  }
  return a;
}

std::vector<SupportedFileEncoding> ImportFileSpecsCalculatorImpl::fileEncodingOptions(SupportedImportFile format) const {
  if (format == F::json || format == F::csv) return {E::utf8, E::utf16LE, E::utf16BE};
  if (format == F::poFile) return {E::utf8, E::utf16BE, E::utf16LE};
  return {E::utf8};
}

std::vector<SupportedPluralHandling> ImportFileSpecsCalculatorImpl::pluralHandlingOptions(
    SupportedImportFile format) const {
  switch (format) {
    case F::appleStrings: return {H::iosStrings};
    case F::appleStringsDict: return {H::iosStringsDict};
    case F::androidXmlStrings: return {H::android};
    case F::poFile: return {H::po};
    case F::xcodeStringCatalog: return {H::xcodeStringCatalog};
    case F::unsupported: return {H::none};
    case F::json:
    case F::csv:
    case F::excel:
    case F::xliff:
    case F::resourcesFile: break;
  }
  return {H::icu, H::json, H::none};
}

std::vector<SupportedFileVersion> ImportFileSpecsCalculatorImpl::fileVersionOptions(SupportedImportFile format) const {
  if (format == F::xliff) return {V::version1_2, V::version2_0};
  if (format == F::resourcesFile) return {V::version2_0};
  if (format == F::xcodeStringCatalog) return {V::version1_0};
  return {V::notApplicable};
}

std::vector<NewLine> ImportFileSpecsCalculatorImpl::newLineOptions(SupportedImportFile format) const {
  if (format == F::appleStrings || format == F::appleStringsDict) return {NewLine::unixStyle};
  if (format == F::csv || format == F::poFile) return {NewLine::unixStyle, NewLine::windowsStyle};
  return {NewLine::doesntMatter};
}

}  // namespace tavrine
