/*
 * Converts a filter between its document map, FilterDbModel and FilterViewModel. Each direction
 * includes FilterCriteria.def under a different X, so one list drives writing, reading and copying
 * of the criteria. Reading replaces missing or mistyped values with defaults.
 */
#include "Tavrine/filters/FilterDbModel.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

// An unset criterion leaves its key out. A set one may still write an empty map, as a date
// criterion without a date does.
template <class Shape>
void writeCriterion(platform::docdb::Map& map, const char* key, const std::optional<Shape>& criterion) {
  if (criterion) map[key] = criterion->toDictionary();
}

// The pointer refers into the map and is valid only while that entry exists; null stands for a
// missing key.
const platform::docdb::Value* valueAt(const platform::docdb::Map& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

platform::docdb::Map FilterDbModel::toDictionary() const {
  platform::docdb::Map map;
  map["id"] = id;
  map["name"] = name;
  map["technique"] = technique;
  map["modifiedDate"] = modifiedDate;
  map["creationDate"] = creationDate;
  map["createdBy"] = createdBy;
  map["modifiedBy"] = modifiedBy;
  map["isDeleted"] = isDeleted;
// The field's name is also its stored key, so renaming it in the list stops existing documents'
// criteria from being found.
#define X(shape, field, ...) writeCriterion(map, #field, field);
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  return map;
}

platform::docdb::Map FilterDbModel::toDictionaryWithIds() const {
  platform::docdb::Map map = toDictionary();
  map["id"] = id;
  map["projectId"] = projectId;
  return map;
}

FilterDbModel FilterDbModel::initFromDictionary(const platform::docdb::Map& map) {
  FilterDbModel r;
  r.id = record::text(map, "id", fallbackEntityId);
  r.projectId = record::text(map, "projectId", fallbackProjectId);
  auto name = record::optionalText(map, "name");
  // The localized placeholder becomes the record's name, so writing the record back stores it.
  r.name = name ? *name : platform::strings::localized("not_available");
  auto technique = valueAt(map, "technique");
  // A missing or non-integer technique reads as 0, not as the member's initial 38.
  r.technique = technique && technique->ifInteger() ? *technique->ifInteger() : 0;
#define X(shape, field, ...) r.field = shape::fromValue(valueAt(map, #field));
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  r.modifiedDate = record::timestamp(map, "modifiedDate");
  r.creationDate = record::timestamp(map, "creationDate");
  r.createdBy = record::text(map, "createdBy", fallbackUserId);
  r.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  r.isDeleted = record::flag(map, "isDeleted");
  return r;
}

FilterViewModel FilterDbModel::toViewModel() const {
  FilterViewModel f;
  f.id = id;
  f.projectId = projectId;
  f.name = name;
  // Whatever is not 52 becomes matchAll, so a stored 0 returns from toDbModel as 38.
  f.technique = technique == 52 ? FilterTechnique::matchAny : FilterTechnique::matchAll;
  f.restorationMethod = FilterRestorationMethod::fromDatabase;
#define X(shape, field, ...) f.field = field;
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  f.modifiedDate = modifiedDate;
  f.creationDate = creationDate;
  f.createdBy = createdBy;
  f.modifiedBy = modifiedBy;
  f.isDeleted = isDeleted;
  return f;
}

FilterDbModel FilterViewModel::toDbModel() const {
  FilterDbModel r;
  r.id = id;
  r.projectId = projectId;
  r.name = name;
  r.technique = toRaw(technique);
#define X(shape, field, ...) r.field = field;
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  r.modifiedDate = modifiedDate;
  r.creationDate = creationDate;
  r.createdBy = createdBy;
  r.modifiedBy = modifiedBy;
  r.isDeleted = isDeleted;
  return r;
}

}  // namespace tavrine

namespace tavrine {

FilterDbModel::FilterDbModel(const FilterDbModel&) = default;
FilterDbModel::FilterDbModel(FilterDbModel&&) noexcept = default;
FilterDbModel& FilterDbModel::operator=(const FilterDbModel&) = default;
FilterDbModel& FilterDbModel::operator=(FilterDbModel&&) noexcept = default;
FilterDbModel::~FilterDbModel() = default;
// Takes in each member, so a criterion added to the list joins the comparison by itself.
bool operator==(const FilterDbModel&, const FilterDbModel&) = default;

}  // namespace tavrine
