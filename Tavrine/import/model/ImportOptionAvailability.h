/*
 * A calculator maps a format to one struct of options and lists of choices, and its calls for
 * single lists return parts of that same struct. Callers can hold the abstract interface and need
 * not know that the implementation reads a table. Results are returned by value, so they stay
 * valid after the calculator is gone.
 */
#pragma once
// Which import options a format offers and the values it lets the user choose.

#include <vector>

#include "Tavrine/import/model/ImportFileOptions.h"

namespace tavrine {

// Encoding, plural handling and version start with one neutral entry, while newLineOptions and
// unrealTextCollapseMode start empty; whoever builds a value by hand has to fill those two.
struct ImportFileSpecsAvailability {
  HeaderRowOption headerRowOption = HeaderRowOption::notApplicable();
  DelimiterOption delimiterOption;
  TableNameOption tableNameOption;
  OptionalEscapeCharacter fieldEnclosedByOption;
  std::vector<SupportedFileEncoding> fileEncodingOptions{SupportedFileEncoding::utf8};
  std::vector<SupportedPluralHandling> pluralHandlingOptions{SupportedPluralHandling::none};
  std::vector<SupportedFileVersion> fileVersionOptions{SupportedFileVersion::notApplicable};
  std::vector<NewLine> newLineOptions;
  std::vector<UnrealTextCollapseMode> unrealTextCollapseMode;

  // The availability the options form starts from; no format's.
  static ImportFileSpecsAvailability empty() { return {}; }
  // Compares all fields with the defaults, so one difference is enough: newLineOptions set to
  // {doesntMatter} already gives false.
  bool isEmpty() const { return *this == empty(); }
  // Defaulted, so a new field joins the comparison by itself; the order within the lists counts.
  friend bool operator==(const ImportFileSpecsAvailability&, const ImportFileSpecsAvailability&) = default;
};

class ImportFileSpecsCalculator {
 public:
  virtual ~ImportFileSpecsCalculator() = default;
  virtual ImportFileSpecsAvailability specs(SupportedImportFile format) const = 0;
  virtual std::vector<SupportedFileEncoding> fileEncodingOptions(SupportedImportFile format) const = 0;
  virtual std::vector<SupportedPluralHandling> pluralHandlingOptions(SupportedImportFile format) const = 0;
  virtual std::vector<SupportedFileVersion> fileVersionOptions(SupportedImportFile format) const = 0;
  virtual std::vector<NewLine> newLineOptions(SupportedImportFile format) const = 0;
};

class ImportFileSpecsCalculatorImpl : public ImportFileSpecsCalculator {
 public:
  ImportFileSpecsAvailability specs(SupportedImportFile format) const override;
  std::vector<SupportedFileEncoding> fileEncodingOptions(SupportedImportFile format) const override;
  std::vector<SupportedPluralHandling> pluralHandlingOptions(SupportedImportFile format) const override;
  std::vector<SupportedFileVersion> fileVersionOptions(SupportedImportFile format) const override;
  std::vector<NewLine> newLineOptions(SupportedImportFile format) const override;
};

}  // namespace tavrine
