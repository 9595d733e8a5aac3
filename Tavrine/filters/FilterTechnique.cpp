/*
 * Gives a technique its localized title and description, and turns a raw integer into an
 * ApplyFilteringOn after a range check.
 */
#include "Tavrine/filters/FilterTechnique.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string localizedTitle(FilterTechnique technique) {
  return platform::strings::localized(technique == FilterTechnique::matchAll ? "title_match_all" : "title_match_any");
}

std::string localizedDescription(FilterTechnique technique) {
  return platform::strings::localized(technique == FilterTechnique::matchAll ? "match_all_description"
                                                                             : "match_any_description");
}

std::optional<ApplyFilteringOn> applyFilteringOnFromRawValue(std::int64_t raw) {
  // Relies on customAttributes staying last and on values without gaps: 22 is accepted, while 23
  // and -1 give nullopt.
  if (raw < 0 || raw > int64_t(ApplyFilteringOn::customAttributes)) return std::nullopt;
  return ApplyFilteringOn(raw);
}

}  // namespace tavrine
