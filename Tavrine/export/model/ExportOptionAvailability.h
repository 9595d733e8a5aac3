/*
 * Pairs a plain value holding the export options of one format, compared member by member, with a
 * stateless calculator that returns such a value for a given format.
 */
#pragma once
// Which export options a format allows, and the choices the template screen offers.

#include <vector>

#include "Tavrine/export/model/ExportFileOptions.h"

namespace tavrine {

struct ExportOptionAvailability {
  // Not applicable until a format says otherwise, so a default-constructed value claims no header
  // row.
  HeaderRowOption headerRowOption = HeaderRowOption::notApplicable();
  DelimiterOption delimiterOption;
  TableNameOption defaultTableNameOption;
  std::vector<IndentationOption> indentationOptions;
  OptionalEscapeCharacter fieldEnclosedByOption;
  std::vector<SupportedFileEncoding> fileEncodingOptions;
  std::vector<SupportedPluralHandling> pluralHandlingOptions;
  std::vector<SupportedFileVersion> fileVersionOptions;
  std::vector<NewLine> newLineOptions;
  friend bool operator==(const ExportOptionAvailability&, const ExportOptionAvailability&) = default;
};

class ExportOptionAvailabilityCalculatorImpl {
 public:
  ExportOptionAvailability availability(SupportedExportFile format) const;
};

}  // namespace tavrine
