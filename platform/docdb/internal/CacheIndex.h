#pragma once
// Where the documents of a cached collection hold one field's value, kept
// between queries, so a filter on that field reads only the documents it may
// match instead of passing over the whole collection. An index stands for
// the store's generation of its collection at the time of its scan; any later
// write to the collection leaves it unused until a scan builds it again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/docdb/internal/QueryPlan.h"

namespace platform::docdb::internal {

class CacheIndex {
 public:
  // The filter of `plan` an index can answer (== , in, <, <=, >, >= on a
  // field), or null.
  static const FilterTerm* indexableFilter(const QueryPlan& plan);

  // Collects an index while a scan passes the collection's documents.
  class Builder {
   public:
    Builder(std::string prefix, FieldPath field, uint64_t generation)
        : prefix_(std::move(prefix)), field_(std::move(field)), generation_(generation) {}
    // A document by its escaped id and stored fields.
    void add(std::string_view id, std::string_view fields);
    // A document whose fields are unreadable here: always a candidate.
    void addUnknown(std::string_view id) { unknown_.emplace_back(id); }
    uint64_t generation() const { return generation_; }

   private:
    friend class CacheIndex;
    std::string prefix_;
    FieldPath field_;
    uint64_t generation_;
    std::vector<std::pair<Value, std::string>> entries_;
    std::vector<std::string> unknown_;
  };

  // The escaped ids, sorted, of the documents that may match `filter`, from
  // an index of `prefix` at `generation`; false when there is none.
  bool candidates(const std::string& prefix, const FilterTerm& filter, uint64_t generation,
                  std::vector<std::string>* ids);
  void store(Builder&& built);
  // Indexes kept at once; the least recently used goes first.
  static constexpr size_t kMaxIndexes = 8;

 private:
  struct Index {
    std::string prefix;
    FieldPath field = FieldPath::documentId();
    uint64_t generation = 0;
    uint64_t lastUse = 0;
    std::vector<std::pair<Value, std::string>> entries;  // by value
    std::vector<std::string> unknown;
  };
  std::vector<Index> indexes_;
  uint64_t uses_ = 0;
};

}  // namespace platform::docdb::internal
