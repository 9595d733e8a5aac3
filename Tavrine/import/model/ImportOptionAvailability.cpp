/*
 * Answers which options an import format offers by looking up its row in the format table; the
 * narrower queries each run specs() and hand back one list of its result.
 */
#include "Tavrine/import/model/ImportOptionAvailability.h"

#include "Tavrine/import/importers/ImportFormatTable.h"

namespace tavrine {

ImportFileSpecsAvailability ImportFileSpecsCalculatorImpl::specs(SupportedImportFile format) const {
  // A null row means the table does not hold the format.
  if (const auto* row = importFormatRow(format)) return row->availability;
  // A file of no known format offers nothing to choose.
  ImportFileSpecsAvailability a;
  // Line endings and collapse modes have empty lists by default, so each gets its one neutral
  // value here; the result is therefore not isEmpty().
  a.newLineOptions = {NewLine::doesntMatter};
  a.unrealTextCollapseMode = {UnrealTextCollapseMode::notApplicable};
  return a;
}

std::vector<SupportedFileEncoding> ImportFileSpecsCalculatorImpl::fileEncodingOptions(SupportedImportFile format) const {
  return specs(format).fileEncodingOptions;
}

std::vector<SupportedPluralHandling> ImportFileSpecsCalculatorImpl::pluralHandlingOptions(
    SupportedImportFile format) const {
  return specs(format).pluralHandlingOptions;
}

std::vector<SupportedFileVersion> ImportFileSpecsCalculatorImpl::fileVersionOptions(SupportedImportFile format) const {
  return specs(format).fileVersionOptions;
}

std::vector<NewLine> ImportFileSpecsCalculatorImpl::newLineOptions(SupportedImportFile format) const {
  return specs(format).newLineOptions;
}

}  // namespace tavrine
