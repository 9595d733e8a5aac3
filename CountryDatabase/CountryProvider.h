#pragma once
// The module's one point of access to its countries: the built-in records by
// alpha-2 code (the 249 of the table, not the two special ones), lookups by
// locale and code with fallbacks to the worldwide and unknown records, and the
// loading of each record's locales and facts from the bundle's "Locales.csv"
// and "Wiki.csv". Lookups never fail. The map is built on first use; a
// provider is used from one thread at a time, and a load must not run beside
// another load or beside readers of the records' locales and facts.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "CountryDatabase/Country.h"

namespace tavrine::countries {

class TerralogueBundleLoader;

using CountryMap = std::map<std::string, std::shared_ptr<Country>, std::less<>>;

class CountryProvider {
 public:
  virtual ~CountryProvider() = default;
  virtual const CountryMap& allKnownCountries() = 0;
  // By the region of a locale identifier ("de_CH"); unknown without one.
  virtual std::shared_ptr<Country> countryForLocale(std::string_view localeIdentifier) = 0;
  virtual std::shared_ptr<Country> countryWithAlpha2Code(std::string_view code) = 0;
  virtual std::shared_ptr<Country> countryWithAlpha3Code(std::string_view code) = 0;
  virtual void loadCountryDetails() = 0;
};

class CountryProviderImpl : public CountryProvider {
 public:
  // Reads the module bundle.
  CountryProviderImpl();
  explicit CountryProviderImpl(std::shared_ptr<const TerralogueBundleLoader> bundleLoader);

  const std::shared_ptr<const TerralogueBundleLoader>& bundleLoader() const { return bundleLoader_; }
  void setBundleLoader(std::shared_ptr<const TerralogueBundleLoader> loader) { bundleLoader_ = std::move(loader); }

  const CountryMap& allKnownCountries() override;
  void setAllKnownCountries(CountryMap countries);
  std::shared_ptr<Country> countryForLocale(std::string_view localeIdentifier) override;
  std::shared_ptr<Country> countryWithAlpha2Code(std::string_view code) override;
  std::shared_ptr<Country> countryWithAlpha3Code(std::string_view code) override;
  // loadLocales, then loadWiki.
  void loadCountryDetails() override;
  void loadLocales();
  void loadWiki();

 private:
  std::shared_ptr<const TerralogueBundleLoader> bundleLoader_;
  std::optional<CountryMap> allKnownCountries_;
};

// Display order: by localized name, case and diacritics ignored.
class CountrySorter {
 public:
  virtual ~CountrySorter() = default;
  virtual bool isOrderedBefore(const Country& first, const Country& second) const = 0;
};

class CountrySorterImpl : public CountrySorter {
 public:
  bool isOrderedBefore(const Country& first, const Country& second) const override { return first < second; }
};

// Full Unicode upper case.
std::string upperCased(std::string_view text);

}  // namespace tavrine::countries
