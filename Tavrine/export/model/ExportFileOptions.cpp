/*
 * Looks up a format's default options in the format table, and picks the table name for keys that
 * bring none, treating a blank name as absent.
 */
#include "Tavrine/export/model/ExportFileOptions.h"

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

ExportFileSpecsViewModel defaultExportOptions(SupportedExportFile format) {
  return exportFormatRow(format).defaultOptions;
}

std::string fallbackTableName(const ExportFileSpecsViewModel& options, std::string_view fallback) {
  const auto& name = options.defaultTableNameOption.rawValue();
  return isBlank(name) ? std::string(fallback) : name;
}

}  // namespace tavrine
