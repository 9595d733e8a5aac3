#pragma once
// The country record of the module: ISO 3166-1 codes, English and localized
// names, the fields of a postal address, the locales of its languages and its
// facts. Shared by reference (std::shared_ptr), never copied; the built-in
// table makes one per code on first use. Equality and hash are those of the
// alpha-2 code; the order is that of the localized names with case and
// diacritics ignored. Locales and facts are the only fields that change; each
// access to them is locked, the rest is fixed at construction.

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CountryDatabase/AddressLabel.h"
#include "CountryDatabase/Wiki.h"
#include "platform/images/RgbaImage.h"
#include "platform/sync/Mutex.h"

namespace tavrine::countries {

// A stored country that cannot be read: a key missing, a value of another
// type, an unknown label or time-zone text.
class CountryDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Country {
 public:
  // An empty label list becomes defaultLabels(); `country` is always appended.
  // Without a localized name: the module's text for "_W" and "_U", else the
  // region's name in the user's locale, else the English name.
  Country(std::string alpha3Code, std::string englishName, std::string alpha2Code,
          std::vector<AddressLabel> addressLabels, bool preferesAscendingAddressScope,
          std::optional<std::string> localizedName = std::nullopt);

  // The stored form: a JSON object with "alpha2Code", "alpha3Code",
  // "englishName", "localizedName", "addressLabels",
  // "preferesAscendingAddressScope", "locales" and "wiki", in that order.
  // Decoding takes every field as stored (no label appended, no name looked up).
  std::string encode() const;
  static std::shared_ptr<Country> decode(std::string_view json);

  const std::string& id() const { return alpha2Code_; }
  const std::string& alpha2Code() const { return alpha2Code_; }
  const std::string& alpha3Code() const { return alpha3Code_; }
  const std::string& englishName() const { return englishName_; }
  const std::string& localizedName() const { return localizedName_; }
  const std::vector<AddressLabel>& addressLabels() const { return addressLabels_; }
  bool preferesAscendingAddressScope() const { return preferesAscendingAddressScope_; }

  // Locale identifiers such as "de_CH".
  std::vector<std::string> locales() const;
  void setLocales(std::vector<std::string> locales);
  void appendLocale(std::string locale);
  Wiki wiki() const;
  void setWiki(Wiki wiki);

  // The flag with rounded corners; nothing when there is none for the code.
  std::optional<platform::images::RgbaImage> flag() const;

  // The built-in special records. A read builds the built-in one on first
  // use; an assignment replaces it for every later read.
  static std::shared_ptr<Country> worldwide();
  static void setWorldwide(std::shared_ptr<Country> country);
  static std::shared_ptr<Country> unknown();
  static void setUnknown(std::shared_ptr<Country> country);

  friend bool operator==(const Country& a, const Country& b) { return a.alpha2Code_ == b.alpha2Code_; }
  // By localized name, case and diacritics ignored, no locale rules.
  friend bool operator<(const Country& a, const Country& b);

 private:
  struct Stored {};
  Country(Stored, std::string alpha2Code, std::string alpha3Code, std::string englishName, std::string localizedName,
          std::vector<AddressLabel> addressLabels, bool ascending);

  std::string alpha2Code_;
  std::string alpha3Code_;
  std::string englishName_;
  std::string localizedName_;
  std::vector<AddressLabel> addressLabels_;
  bool preferesAscendingAddressScope_;
  mutable platform::Mutex mutex_;
  std::vector<std::string> locales_ GUARDED_BY(mutex_);
  Wiki wiki_ GUARDED_BY(mutex_);
};

// The 249 records of the built-in table, in alpha-2 order, each built on its
// first use and then shared; and one of them by exact alpha-2 code.
const std::vector<std::shared_ptr<Country>>& builtInCountries();
std::shared_ptr<Country> builtInCountry(std::string_view alpha2Code);
// The number of table records built so far (they are built lazily).
size_t builtCountryCount();

// Case and diacritics folded away, for comparisons without locale rules.
std::u16string foldedForComparison(std::string_view text);

}  // namespace tavrine::countries

template <>
struct std::hash<tavrine::countries::Country> {
  std::size_t operator()(const tavrine::countries::Country& c) const {
    return std::hash<std::string>()(c.alpha2Code());
  }
};
