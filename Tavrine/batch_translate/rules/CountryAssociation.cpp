/*
 * Collects alpha-3 codes from the features in two separate passes, one for each availability
 * state. Worldwide is treated as a special entry and ends or skips the work instead of joining a
 * union.
 */
#include "Tavrine/batch_translate/rules/CountryAssociation.h"

#include <algorithm>

#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/TavrineCountry.h"

namespace tavrine {
namespace {

bool listsWorldwide(const FeatureViewModel& feature) {
  const std::string& worldwide = TavrineCountry::worldwide().alpha3Code;
  return std::any_of(feature.availableIn.begin(), feature.availableIn.end(),
                     [&](const TavrineCountry& c) { return c.alpha3Code == worldwide; });
}

}  // namespace

std::set<std::string> CountryAssociationImpl::availableCountries(const std::vector<FeatureViewModel>& features) const {
  const std::string& worldwide = TavrineCountry::worldwide().alpha3Code;
  if (features.empty()) return {worldwide};
  // Stays empty when there are features but none is available, which callers can tell from the
  // Worldwide answer for no features.
  std::set<std::string> out;
  for (const auto& feature : features) {
    if (feature.availability != FeatureAvailability::available) continue;
    // Drops the countries gathered from earlier features, as Worldwide already includes them.
    if (listsWorldwide(feature)) return {worldwide};
    for (const auto& c : feature.availableIn) out.insert(c.alpha3Code);
  }
  return out;
}

std::set<std::string> CountryAssociationImpl::unavailableCountries(const std::vector<FeatureViewModel>& features) const {
  std::set<std::string> out;
  for (const auto& feature : features) {
    // A feature listing Worldwide is skipped whole, including other countries it lists beside it.
    if (feature.availability != FeatureAvailability::notAvailable || listsWorldwide(feature)) continue;
    for (const auto& c : feature.availableIn) out.insert(c.alpha3Code);
  }
  return out;
}

}  // namespace tavrine
