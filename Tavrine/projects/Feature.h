#pragma once
// A country-dependent feature of a project: the stored record (one document
// in the project's "features" collection) and the view model with its
// countries resolved and sorted for display. Plain values; readers never fail.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

enum class FeatureAvailability { available, notAvailable };

template <>
struct CodedEnumTable<FeatureAvailability> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<FeatureAvailability, std::int64_t>, 2> cases{{
      {FeatureAvailability::available, 0},
      {FeatureAvailability::notAvailable, 1},
  }};
};

struct FeatureViewModel;

struct FeatureDbModel {
  std::string id;
  std::string projectId;
  std::string name;
  std::int64_t availability = 0;
  std::vector<std::string> alpha3CountryCodes{"_WW"};
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static FeatureDbModel initFromDictionary(const platform::docdb::Map& map);
  FeatureViewModel toViewModel(const LegacyCountryProvider& countries) const;

  friend bool operator==(const FeatureDbModel&, const FeatureDbModel&) = default;
};

struct FeatureViewModel {
  using BackingDbModel = FeatureDbModel;

  std::string id;
  std::string projectId;
  std::string name;
  FeatureAvailability availability = FeatureAvailability::available;
  std::vector<TavrineCountry> availableIn;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  static FeatureViewModel makeEmpty();
  bool isEmpty() const { return id.empty(); }
  FeatureDbModel toDbModel() const;
  FeatureViewModel markedDeleted(const std::string& userId) const;
  std::string availabilityText() const;

  FeatureViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  FeatureViewModel(const FeatureViewModel&);
  FeatureViewModel(FeatureViewModel&&) noexcept;
  FeatureViewModel& operator=(const FeatureViewModel&);
  FeatureViewModel& operator=(FeatureViewModel&&) noexcept;
  ~FeatureViewModel();

  friend bool operator==(const FeatureViewModel&, const FeatureViewModel&);
};

// Ascending by localized name, case-insensitive under the current locale.
void sortCountriesByLocalizedName(std::vector<TavrineCountry>& countries);

}  // namespace tavrine

// Compiled once, in Feature.cpp.
extern template class std::vector<tavrine::FeatureViewModel>;

template <>
struct std::hash<tavrine::FeatureViewModel> {
  std::size_t operator()(const tavrine::FeatureViewModel& f) const;
};
