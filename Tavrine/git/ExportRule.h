#pragma once
// What a run takes of an integration's export rule (an export template kept
// as its stored map): the filter of the keys in scope, the target locale
// ids, the file format, the export options and the delivery, read from the
// map with the template's defaults for missing or mistyped values.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/providers/ExportTemplateProvider.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/modules/export/model/ExportFileOptions.h"
#include "Tavrine/modules/export/model/ExportResults.h"

namespace tavrine {

struct ExportRuleSettings {
  std::optional<FilterViewModel> filter;
  std::vector<std::string> localeIds;
  SupportedExportFile fileFormat = SupportedExportFile::unsupported;
  ExportFileSpecsViewModel exportOptions;
  ExportFileDeliveryViewModel fileDeliveryOptions;
};

ExportRuleSettings exportRuleSettings(const ExportTemplateViewModel& rule);

}  // namespace tavrine
