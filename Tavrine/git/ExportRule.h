#pragma once
// What a run takes of an integration's export rule (an export template):
// the filter of the keys in scope, the target locale ids (in the order of the
// template's language set), the file format, the export options and the delivery.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"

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
