/*
 * Converts filters and their four criterion shapes to JSON and back. FilterCriteria.def is
 * included once in each direction with a different X, so writing and reading cover the same
 * criteria under the same names. An unset criterion is written as no member at all, and a missing
 * member reads back as unset, whereas the filter's other fields are required. Dates travel as text
 * through the encodeDate and decodeDate pair of DateBasedFilter.
 */
#include "Tavrine/filters/FilterCoding.h"

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/coded/CodedJson.h"

namespace tavrine {
namespace {

using nlohmann::json;
using strict_json::required;
using strict_json::requiredAs;

template <class E>
E requiredCoded(const json& object, const char* key) {
  return required(object, key).get<E>();
}

platform::docdb::Timestamp requiredDate(const json& object, const char* key) {
  return DateBasedFilter::decodeDate(requiredAs<std::string>(object, key));
}

template <class Shape>
void encodeCriterion(json& j, const char* key, const std::optional<Shape>& criterion) {
  if (criterion) j[key] = toJson(*criterion);
}

// Only an absent member means unset; an explicit null goes on to `fromJson`, which asks it for a
// method. Decoding into a local first leaves `criterion` as it was if that throws.
template <class Shape>
void decodeCriterion(const json& j, const char* key, std::optional<Shape>& criterion) {
  auto it = j.find(key);
  if (it == j.end()) {
    criterion.reset();
    return;
  }
  Shape shape;
  fromJson(*it, shape);
  criterion = std::move(shape);
}

}  // namespace

json toJson(const MethodBasedFilter& c) { return {{"method", c.method}}; }
json toJson(const IdBasedFilter& c) { return {{"method", c.method}, {"ids", c.ids}}; }
json toJson(const QueryBasedFilter& c) { return {{"method", c.method}, {"query", c.query}}; }
json toJson(const DateBasedFilter& c) {
  json j{{"method", c.method}};
  if (c.date) j["date"] = DateBasedFilter::encodeDate(*c.date);
  return j;
}

void fromJson(const json& j, MethodBasedFilter& c) { c.method = requiredCoded<FilteringMethod>(j, "method"); }

void fromJson(const json& j, IdBasedFilter& c) {
  c.method = requiredCoded<FilteringMethod>(j, "method");
  // Clears ids from an earlier use, since the loop only adds. A number such as 7 is rejected, not
  // turned into text.
  c.ids.clear();
  for (const auto& id : strict_json::requiredArray(j, "ids")) {
    if (!id.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected text ids");
    c.ids.insert(id.get<std::string>());
  }
}

void fromJson(const json& j, QueryBasedFilter& c) {
  c.method = requiredCoded<FilteringMethod>(j, "method");
  c.query = requiredAs<std::string>(j, "query");
}

void fromJson(const json& j, DateBasedFilter& c) {
  c.method = requiredCoded<FilteringMethod>(j, "method");
  // A date criterion may lack its date, matching `toJson`, which omits it when unset; a member
  // that is present must hold date text.
  if (j.contains("date")) {
    c.date = requiredDate(j, "date");
  } else {
    c.date.reset();
  }
}

json toJson(const FilterViewModel& f) {
  json j = json::object();
  j["id"] = f.id;
  j["projectId"] = f.projectId;
  j["name"] = f.name;
  j["technique"] = f.technique;
  j["restorationMethod"] = f.restorationMethod;
// `#field` makes the C++ field name the JSON member name, so renaming a field in the list also
// changes the stored format.
#define X(shape, field, ...) encodeCriterion(j, #field, f.field);
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  j["modifiedDate"] = DateBasedFilter::encodeDate(f.modifiedDate);
  j["creationDate"] = DateBasedFilter::encodeDate(f.creationDate);
  j["createdBy"] = f.createdBy;
  j["modifiedBy"] = f.modifiedBy;
  j["isDeleted"] = f.isDeleted;
  return j;
}

void fromJson(const json& j, FilterViewModel& f) {
  // Built aside and moved into `f` at the end, so a decoding error halfway leaves the caller's
  // filter untouched and no old criteria survive a success.
  FilterViewModel out;
  out.id = requiredAs<std::string>(j, "id");
  out.projectId = requiredAs<std::string>(j, "projectId");
  out.name = requiredAs<std::string>(j, "name");
  out.technique = requiredCoded<FilterTechnique>(j, "technique");
  out.restorationMethod = requiredCoded<FilterRestorationMethod>(j, "restorationMethod");
#define X(shape, field, ...) decodeCriterion(j, #field, out.field);
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  out.modifiedDate = requiredDate(j, "modifiedDate");
  out.creationDate = requiredDate(j, "creationDate");
  out.createdBy = requiredAs<std::string>(j, "createdBy");
  out.modifiedBy = requiredAs<std::string>(j, "modifiedBy");
  out.isDeleted = requiredAs<bool>(j, "isDeleted");
  f = std::move(out);
}

}  // namespace tavrine
