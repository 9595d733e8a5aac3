#pragma once
// An organisation: the document of the "organizations" collection
// (OrganizationDbModel; its id is the document id) and the value the rest of
// the program carries (OrganizationViewModel, with the address's country
// resolved and the name as highlighted by a search). Plain values; the
// reader never fails.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/organizations/Address.h"
#include "Tavrine/shared/AttributedText.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

struct OrganizationViewModel;

struct OrganizationDbModel {
  std::string id;
  std::string name;
  std::string stripeCustomerId;
  std::optional<AddressDbModel> address;
  bool tagsHaveColors = true;
  bool automaticallyAddCountries = true;  // stored as "autoAddCountry"
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // The ten plain keys, and "address" only when there is one.
  platform::docdb::Map toDictionary() const;
  // Never fails: a missing key or a value of another type takes its default.
  static OrganizationDbModel initFromDictionary(const platform::docdb::Map& map);
  OrganizationViewModel toViewModel(const LegacyCountryProvider& countries) const;

  friend bool operator==(const OrganizationDbModel&, const OrganizationDbModel&) = default;
};

struct OrganizationViewModel {
  using BackingDbModel = OrganizationDbModel;

  std::string id;
  std::string name;
  std::string stripeCustomerId;
  // The name with the search text marked; empty outside search results, never stored.
  AttributedText highlightedText;
  std::optional<AddressViewModel> address;
  bool tagsHaveColors = true;
  bool automaticallyAddCountries = true;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // No texts, no address, both settings on, both dates one instant.
  static OrganizationViewModel initEmpty();
  static OrganizationViewModel makeEmpty() { return initEmpty(); }

  bool isEmpty() const { return id.empty(); }
  const std::string& getName() const { return name; }

  OrganizationDbModel toDbModel() const;
  // Deleted now by the user, highlight emptied; an already deleted one stays as it is.
  OrganizationViewModel markedDeleted(const std::string& userId) const;
  // Pass the creation date to keep a new organisation new.
  OrganizationViewModel withStripeCustomerId(const std::string& customerId,
                                             const platform::docdb::Timestamp& modifiedDate) const;
  std::string debugDescription() const;

  OrganizationViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  OrganizationViewModel(const OrganizationViewModel&);
  OrganizationViewModel(OrganizationViewModel&&) noexcept;
  OrganizationViewModel& operator=(const OrganizationViewModel&);
  OrganizationViewModel& operator=(OrganizationViewModel&&) noexcept;
  ~OrganizationViewModel();

  friend bool operator==(const OrganizationViewModel&, const OrganizationViewModel&);
};

}  // namespace tavrine

// Compiled once, in OrganizationViewModel.cpp.
extern template class std::vector<tavrine::OrganizationViewModel>;

template <>
struct std::hash<tavrine::OrganizationDbModel> {
  std::size_t operator()(const tavrine::OrganizationDbModel& o) const;
};
template <>
struct std::hash<tavrine::OrganizationViewModel> {
  std::size_t operator()(const tavrine::OrganizationViewModel& o) const;
};

namespace tavrine {
using OrganizationsById = std::map<std::string, OrganizationViewModel>;
}  // namespace tavrine

// The stream classes of these values are compiled once, in OrganizationStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::OrganizationViewModel, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::OrganizationViewModel>, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::OrganizationsById, extern)
