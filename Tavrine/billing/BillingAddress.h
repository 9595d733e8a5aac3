#pragma once
// An organisation's billing address: the document of its "billingAddresses"
// sub-collection (BillingAddressDbModel, the country as its alpha-3 code),
// the value screens, orders and the payment customer carry
// (BillingAddressViewModel, the country resolved), and the address laid out
// for mail. An order keeps a copy of the same map. Plain values; the reader
// never fails.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/projects/AddressParts.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/UiState.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct BillingAddressViewModel;

struct BillingAddressDbModel : AddressParts {
  std::string id;
  std::string orgId;
  std::string name;
  std::string alpha3CountryCode;
  bool isPrimary = false;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // The twelve plain keys always; an optional part only when present (an
  // empty text is present).
  platform::docdb::Map toDictionary() const;
  static BillingAddressDbModel initFromDictionary(const platform::docdb::Map& map);
  BillingAddressViewModel toViewModel(const LegacyCountryProvider& countries) const;

  friend bool operator==(const BillingAddressDbModel&, const BillingAddressDbModel&) = default;
};

// The parts of an address as the mail layout reads them.
struct PostalAddress {
  std::string street;
  std::string city;
  std::string state;
  std::string subAdministrativeArea;
  std::string subLocality;
  std::string postalCode;
  std::string country;
  std::string isoCountryCode;
  friend bool operator==(const PostalAddress&, const PostalAddress&) = default;
};

struct BillingAddressViewModel : AddressParts {
  using BackingDbModel = BillingAddressDbModel;

  std::string id;
  std::string orgId;
  std::string name;
  TavrineCountry country = TavrineCountry::unknownCountry();
  bool isPrimary = false;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // No texts, the six parts present and empty, Unknown Country, both dates
  // one reading of the clock.
  static BillingAddressViewModel makeEmpty();
  bool isEmpty() const { return id.empty(); }
  const std::string& getName() const { return name; }

  BillingAddressDbModel toDbModel() const;
  // Deleted now by the user; an already deleted one stays as it is.
  BillingAddressViewModel markedDeleted(const std::string& userId) const;
  PostalAddress postalAddress() const;
  // The address laid out for mail by its country's convention, then a line
  // break and the e-mail; the label is not part of it.
  std::string formattedAddress() const;

  BillingAddressViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  BillingAddressViewModel(const BillingAddressViewModel&);
  BillingAddressViewModel(BillingAddressViewModel&&) noexcept;
  BillingAddressViewModel& operator=(const BillingAddressViewModel&);
  BillingAddressViewModel& operator=(BillingAddressViewModel&&) noexcept;
  ~BillingAddressViewModel();

  friend bool operator==(const BillingAddressViewModel&, const BillingAddressViewModel&);
};

// A row of the manage-addresses list.
struct StatefulBillingAddress {
  std::string id;
  BillingAddressViewModel address;
  UiState state;
  friend bool operator==(const StatefulBillingAddress&, const StatefulBillingAddress&) = default;
};

// The lines of a postal address by the convention of its ISO country code.
std::string formatMailingAddress(const PostalAddress& address);

}  // namespace tavrine

template <>
struct std::hash<tavrine::BillingAddressDbModel> {
  std::size_t operator()(const tavrine::BillingAddressDbModel& a) const;
};
template <>
struct std::hash<tavrine::BillingAddressViewModel> {
  std::size_t operator()(const tavrine::BillingAddressViewModel& a) const;
};
