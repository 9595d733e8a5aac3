#pragma once
// The export options of a template: how each generated file is laid out.

#include "Tavrine/import/model/ImportFileOptions.h"
#include "Tavrine/import/options/IndentationOption.h"
#include "Tavrine/projects/SupportedExportFile.h"

namespace tavrine {

struct ExportFileSpecsViewModel {
  HeaderRowOption headerRowOption;
  DelimiterOption delimiterOption;
  IndentationOption indentationOption = IndentationOption::notApplicable;
  TableNameOption defaultTableNameOption;
  OptionalEscapeCharacter optionalEscapeCharacter;
  SupportedFileEncoding fileEncoding = SupportedFileEncoding::utf8;
  SupportedPlaceholderPattern placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  SupportedPluralHandling pluralHandling = SupportedPluralHandling::none;
  SupportedFileVersion fileVersion = SupportedFileVersion::notApplicable;
  NewLine newLine = NewLine::unixStyle;

  friend bool operator==(const ExportFileSpecsViewModel&, const ExportFileSpecsViewModel&) = default;
};

// The options a template gets when its format is picked.
ExportFileSpecsViewModel defaultExportOptions(SupportedExportFile format);

// The table a key without a "table_name" attribute goes to: the options'
// table name when it is not blank, else `fallback`.
std::string fallbackTableName(const ExportFileSpecsViewModel& options, std::string_view fallback);

}  // namespace tavrine
