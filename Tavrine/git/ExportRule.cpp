/*
 * Copies the parts of an export template that a run needs, reducing each language to its locale id
 * in template order.
 */
#include "Tavrine/git/ExportRule.h"

namespace tavrine {

ExportRuleSettings exportRuleSettings(const ExportTemplateViewModel& rule) {
  ExportRuleSettings s;
  s.filter = rule.filter;
  for (const auto& language : rule.languages) s.localeIds.push_back(language.localeId);
  s.fileFormat = rule.fileFormat;
  s.exportOptions = rule.exportOptions;
  s.fileDeliveryOptions = rule.fileDeliveryOptions;
  return s;
}

}  // namespace tavrine
