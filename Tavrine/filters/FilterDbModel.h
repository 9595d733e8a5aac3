#pragma once
// The stored form of a filter in "projects/{p}/filters": criteria are written
// only when set; reading never fails (defaults stand in for what is missing).

#include <cstdint>
#include <optional>
#include <string>

#include "Tavrine/filters/DateBasedFilter.h"
#include "Tavrine/filters/IdBasedFilter.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/filters/QueryBasedFilter.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct FilterViewModel;

struct FilterDbModel {
  std::string id;
  std::string projectId;
  std::string name;
  int64_t technique = 38;
#define X(shape, field, ...) std::optional<shape> field;
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // The whole document. Written without merge, it drops criteria the stored
  // document had and this one lacks.
  platform::docdb::Map toDictionary() const;
  // The document form plus "id" and "projectId", for embedding in other records.
  platform::docdb::Map toDictionaryWithIds() const;
  static FilterDbModel initFromDictionary(const platform::docdb::Map& map);
  FilterViewModel toViewModel() const;

  FilterDbModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  FilterDbModel(const FilterDbModel&);
  FilterDbModel(FilterDbModel&&) noexcept;
  FilterDbModel& operator=(const FilterDbModel&);
  FilterDbModel& operator=(FilterDbModel&&) noexcept;
  ~FilterDbModel();

  friend bool operator==(const FilterDbModel&, const FilterDbModel&);
};

}  // namespace tavrine
