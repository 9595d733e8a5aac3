#include "Tavrine/filters/FilterCoding.h"

#include <nlohmann/json.hpp>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/coded/CodedJson.h"

namespace tavrine {
namespace {

using nlohmann::json;

const json& required(const json& object, const char* key) {
  if (!object.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
  auto it = object.find(key);
  if (it == object.end()) throw DecodingError(DecodingError::Kind::keyNotFound, std::string("missing key ") + key);
  return *it;
}

std::string requiredText(const json& object, const char* key) {
  const json& value = required(object, key);
  if (!value.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string("expected text at ") + key);
  return value.get<std::string>();
}

template <class E>
E requiredCoded(const json& object, const char* key) {
  return required(object, key).get<E>();
}

platform::docdb::Timestamp requiredDate(const json& object, const char* key) {
  return DateBasedFilter::decodeDate(requiredText(object, key));
}

template <class Shape>
void encodeCriterion(json& j, const char* key, const std::optional<Shape>& criterion) {
  if (criterion) j[key] = toJson(*criterion);
}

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
  const json& ids = required(j, "ids");
  if (!ids.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected a list of ids");
  c.ids.clear();
  for (const auto& id : ids) {
    if (!id.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected text ids");
    c.ids.insert(id.get<std::string>());
  }
}

void fromJson(const json& j, QueryBasedFilter& c) {
  c.method = requiredCoded<FilteringMethod>(j, "method");
  c.query = requiredText(j, "query");
}

void fromJson(const json& j, DateBasedFilter& c) {
  c.method = requiredCoded<FilteringMethod>(j, "method");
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
#define X(shape, field) encodeCriterion(j, #field, f.field);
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
  FilterViewModel out;
  out.id = requiredText(j, "id");
  out.projectId = requiredText(j, "projectId");
  out.name = requiredText(j, "name");
  out.technique = requiredCoded<FilterTechnique>(j, "technique");
  out.restorationMethod = requiredCoded<FilterRestorationMethod>(j, "restorationMethod");
#define X(shape, field) decodeCriterion(j, #field, out.field);
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  out.modifiedDate = requiredDate(j, "modifiedDate");
  out.creationDate = requiredDate(j, "creationDate");
  out.createdBy = requiredText(j, "createdBy");
  out.modifiedBy = requiredText(j, "modifiedBy");
  const json& deleted = required(j, "isDeleted");
  if (!deleted.is_boolean()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected a flag at isDeleted");
  out.isDeleted = deleted.get<bool>();
  f = std::move(out);
}

}  // namespace tavrine
