#pragma once
// A filter as the application handles it: saved, prebuilt, being edited or
// carried inside a task, order or template. A plain value.

#include <cstddef>
#include <optional>
#include <string>

#include "Tavrine/filters/DateBasedFilter.h"
#include "Tavrine/filters/FilterTechnique.h"
#include "Tavrine/filters/IdBasedFilter.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/filters/QueryBasedFilter.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct FilterDbModel;

struct FilterViewModel {
  using BackingDbModel = FilterDbModel;

  std::string id;
  std::string projectId;
  std::string name;
  FilterTechnique technique = FilterTechnique::matchAll;
  FilterRestorationMethod restorationMethod = FilterRestorationMethod::fromDatabase;
#define X(shape, field, ...) std::optional<shape> field;
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // The filter a new editor starts with: no id, matchAll, no criteria, dated now.
  static FilterViewModel makeEmpty();

  FilterDbModel toDbModel() const;
  FilterViewModel markedDeleted(const std::string& userId) const;
  bool hasNoCriteria() const;
  bool isEmpty() const { return id.empty(); }

  std::size_t hash() const;
  FilterViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  FilterViewModel(const FilterViewModel&);
  FilterViewModel(FilterViewModel&&) noexcept;
  FilterViewModel& operator=(const FilterViewModel&);
  FilterViewModel& operator=(FilterViewModel&&) noexcept;
  ~FilterViewModel();

  friend bool operator==(const FilterViewModel&, const FilterViewModel&);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::FilterViewModel> {
  std::size_t operator()(const tavrine::FilterViewModel& filter) const { return filter.hash(); }
};
