/*
 * Holds the settings with which one file is read, as plain values that are copied and compared
 * field by field. The defaults mean "not applicable" or the plainest choice, and each format's own
 * defaults are laid over them elsewhere.
 */
#pragma once
// The import options of one file.

#include <string>

#include "Tavrine/shared/coded/SupportedFileVersion.h"
#include "Tavrine/import/model/SupportedImportFile.h"
#include "Tavrine/import/model/SupportedPluralHandling.h"
#include "Tavrine/import/model/UnrealTextCollapseMode.h"
#include "Tavrine/import/options/NewLine.h"
#include "Tavrine/shared/coded/SupportedFileEncoding.h"
#include "Tavrine/shared/coded/TextOption.h"
#include "Tavrine/translations/detection/SupportedPlaceholderPattern.h"

namespace tavrine {

// canHaveHeaderRow with a count (0 or more), or notApplicable (raw -1).
struct HeaderRowOption {
  int count = -1;
  // A negative count is raised to 0, which keeps -1 for notApplicable: 0 means a header row is
  // possible but absent.
  static HeaderRowOption canHaveHeaderRow(int count) { return {count < 0 ? 0 : count}; }
  static HeaderRowOption notApplicable() { return {-1}; }
  bool hasHeaderRow() const { return count >= 1; }
  int rawValue() const { return count; }
  friend bool operator==(const HeaderRowOption&, const HeaderRowOption&) = default;
};

enum class KeyMergingStrategy { mergeWithExistingKeys, removeExistingKeys, updateExistingKeysOnly };

// A field added here joins the defaulted comparison by itself, and through it the comparison of
// ImportFileViewModel and its isEmpty().
struct ImportFileSpecs {
  HeaderRowOption headerRowOption;
  DelimiterOption delimiterOption;
  TableNameOption tableNameOption;
  OptionalEscapeCharacter optionalEscapeCharacter;
  SupportedFileEncoding fileEncoding = SupportedFileEncoding::utf8;
  SupportedPlaceholderPattern placeHolderPattern = SupportedPlaceholderPattern::noPattern;
  SupportedPluralHandling pluralHandling = SupportedPluralHandling::none;
  SupportedFileVersion fileVersion = SupportedFileVersion::notApplicable;
  NewLine newLine = NewLine::unixStyle;
  UnrealTextCollapseMode unrealTextCollapseMode = UnrealTextCollapseMode::notApplicable;

  friend bool operator==(const ImportFileSpecs&, const ImportFileSpecs&) = default;
};

}  // namespace tavrine
