#pragma once
// Merging the records of a delta read into the records already delivered:
// each new record replaces the first record with the same id in its place,
// or is appended when no record has that id (records appended earlier in the
// same merge count). Neither input is changed.

#include <string>
#include <unordered_map>
#include <vector>

namespace tavrine {

template <class Record>
std::vector<Record> mergeRecordsById(const std::vector<Record>& current, const std::vector<Record>& fresh) {
  std::vector<Record> out = current;
  if (fresh.empty()) return out;
  // Position of the first record of each id; replacing keeps the id in place.
  std::unordered_map<std::string, size_t> firstById;
  firstById.reserve(out.size() + fresh.size());
  for (size_t i = 0; i < out.size(); ++i) firstById.try_emplace(out[i].id, i);
  for (const auto& record : fresh) {
    auto [it, inserted] = firstById.try_emplace(record.id, out.size());
    if (inserted) {
      out.push_back(record);
    } else {
      out[it->second] = record;
    }
  }
  return out;
}

}  // namespace tavrine
