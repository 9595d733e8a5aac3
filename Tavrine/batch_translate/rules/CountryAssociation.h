#pragma once
// The countries a key's features make available or unavailable.

#include <set>
#include <string>
#include <vector>

namespace tavrine {

struct FeatureViewModel;

class CountryAssociation {
 public:
  virtual ~CountryAssociation() = default;
  // Alpha-3 codes. No features: Worldwide alone; an available feature listing
  // Worldwide: Worldwide alone; else the union of the available features' countries.
  virtual std::set<std::string> availableCountries(const std::vector<FeatureViewModel>& features) const = 0;
  // Union of the not-available features' countries; one listing Worldwide adds nothing.
  virtual std::set<std::string> unavailableCountries(const std::vector<FeatureViewModel>& features) const = 0;
};

class CountryAssociationImpl : public CountryAssociation {
 public:
  std::set<std::string> availableCountries(const std::vector<FeatureViewModel>& features) const override;
  std::set<std::string> unavailableCountries(const std::vector<FeatureViewModel>& features) const override;
};

}  // namespace tavrine
