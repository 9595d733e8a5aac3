#pragma once
// What every database record shares: the fallback ids and the typed readers
// that never fail (a missing key or a value of another type gives the
// default), and the reference date of missing timestamps.

#include <optional>
#include <string>
#include <string_view>

#include "platform/docdb/Value.h"

namespace tavrine {

inline constexpr std::string_view fallbackUserId = "PKfZ1wXAcPYfdh5IAkiX";
inline constexpr std::string_view fallbackOrgId = "ckQs2ge9ExYiyLpJt7jS";
inline constexpr std::string_view fallbackEntityId = "ZfqnD2ICgdroGkSn4tQD";
inline constexpr std::string_view fallbackProjectId = "wKwDFmLD9gDAMT4T98Be";

// 2001-01-01 00:00:00 UTC, the date of a missing or mistyped timestamp.
platform::docdb::Timestamp referenceDate();

namespace record {

std::string text(const platform::docdb::Map& map, const std::string& key, std::string_view fallback = {});
std::optional<std::string> optionalText(const platform::docdb::Map& map, const std::string& key);
bool flag(const platform::docdb::Map& map, const std::string& key);
platform::docdb::Timestamp timestamp(const platform::docdb::Map& map, const std::string& key);
std::optional<platform::docdb::Timestamp> optionalTimestamp(const platform::docdb::Map& map, const std::string& key);
// The maps of a list of maps; elements of another type are skipped.
std::vector<platform::docdb::Map> maps(const platform::docdb::Map& map, const std::string& key);

}  // namespace record

// The roles of every database record, for code generic over records.
template <class Record>
concept FirestoreModel = requires(const Record& r) {
  { r.id } -> std::convertible_to<std::string>;
  { r.isDeleted } -> std::convertible_to<bool>;
  r.creationDate;
  r.modifiedDate;
  r.createdBy;
  r.modifiedBy;
};

template <class Record>
concept DocumentSerializable = requires(const Record& r, const platform::docdb::Map& m) {
  { r.toDictionary() } -> std::same_as<platform::docdb::Map>;
  { Record::initFromDictionary(m) } -> std::same_as<Record>;
};

}  // namespace tavrine
