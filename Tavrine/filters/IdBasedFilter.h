#pragma once
// A criterion of an operator and a set of record ids.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct IdBasedFilter {
  FilteringMethod method = FilteringMethod::none;
  std::set<std::string> ids;

  platform::docdb::Map toDictionary() const;
  static IdBasedFilter fromDictionary(const platform::docdb::Map& map);
  static std::optional<IdBasedFilter> fromValue(const platform::docdb::Value* value);
  // No criterion when the method is `none` or no id is given.
  static std::optional<IdBasedFilter> fromIds(FilteringMethod method, const std::vector<std::string>& ids);
  template <class Items>
  static std::optional<IdBasedFilter> fromItems(FilteringMethod method, const Items& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return fromIds(method, ids);
  }
  // The records whose ids (`idOf` of each, else its `id`) the criterion
  // holds, in the order of its id set; ids without a record are left out.
  template <class Record, class IdOf>
  std::vector<Record> pick(const std::vector<Record>& records, IdOf idOf) const {
    std::vector<Record> out;
    for (const auto& wanted : ids) {
      for (const auto& record : records) {
        if (idOf(record) == wanted) {
          out.push_back(record);
          break;
        }
      }
    }
    return out;
  }
  template <class Record>
  std::vector<Record> pick(const std::vector<Record>& records) const {
    return pick(records, [](const Record& record) -> const std::string& { return record.id; });
  }

  std::size_t hash() const;
  friend bool operator==(const IdBasedFilter&, const IdBasedFilter&) = default;
};

}  // namespace tavrine
