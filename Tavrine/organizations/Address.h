#pragma once
// A postal address as an organisation document stores it (AddressDbModel,
// the country as its alpha-3 code) and as screens carry it (AddressViewModel,
// the country resolved): a label beside the postal parts. Plain values; the
// reader never fails.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/projects/AddressParts.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct AddressViewModel;

struct AddressDbModel : AddressParts {
  std::string label;
  std::string alpha3CountryCode;

  // The optional parts only when set.
  platform::docdb::Map toDictionary() const;
  // Missing texts are empty, missing parts absent, a missing country "_UK".
  static AddressDbModel initFromDictionary(const platform::docdb::Map& map);
  AddressViewModel toViewModel(const LegacyCountryProvider& countries) const;

  friend bool operator==(const AddressDbModel&, const AddressDbModel&) = default;
};

struct AddressViewModel : AddressParts {
  std::string label;
  TavrineCountry country = TavrineCountry::unknownCountry();

  static AddressViewModel makeEmpty() { return {}; }
  // Empty exactly when the country is the Unknown Country record; the other
  // fields do not count.
  bool isEmpty() const { return country == TavrineCountry::unknownCountry(); }
  AddressDbModel toDbModel() const;

  AddressViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  AddressViewModel(const AddressViewModel&);
  AddressViewModel(AddressViewModel&&) noexcept;
  AddressViewModel& operator=(const AddressViewModel&);
  AddressViewModel& operator=(AddressViewModel&&) noexcept;
  ~AddressViewModel();

  friend bool operator==(const AddressViewModel&, const AddressViewModel&);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::AddressDbModel> {
  std::size_t operator()(const tavrine::AddressDbModel& a) const;
};
template <>
struct std::hash<tavrine::AddressViewModel> {
  std::size_t operator()(const tavrine::AddressViewModel& a) const;
};
