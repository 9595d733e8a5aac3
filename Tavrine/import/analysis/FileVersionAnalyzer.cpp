/*
 * Hands the text to the version reader in the format's table row; a format without a reader gives
 * notApplicable.
 */
#include "Tavrine/import/analysis/FileVersionAnalyzer.h"

#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/support/ExceptionCatcher.h"

namespace tavrine {

SupportedFileVersion FileVersionAnalyzerImpl::analyze(SupportedImportFile format, std::string_view contents) const {
  SupportedFileVersion answer = SupportedFileVersion::notApplicable;
  const auto* row = importFormatRow(format);
  if (!row || !row->versionIn) return answer;
  std::optional<CaughtError> error;
  // If the reader throws, the assignment never happens and the answer stays notApplicable.
  ExceptionCatcher::catchException([&] { answer = row->versionIn(contents); }, error);
  return answer;
}

}  // namespace tavrine
