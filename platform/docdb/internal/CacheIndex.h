#pragma once
// Where the documents of a cached collection hold one field's value, kept
// between queries, so a filter on that field reads only the documents it may
// match instead of passing over the whole collection. An index stands for
// the store's generation of its collection at the time of its scan; a later
// write to the collection leaves it unused until a scan builds it again,
// unless the writer brings it along (apply).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/docdb/internal/QueryPlan.h"

namespace platform::docdb::internal {

class CacheIndex {
 public:
  // One document: its value of the field, its escaped id, and where its
  // fields are: write `blobWrite` of kept record `blob`, or (blob 0) in its
  // own cache entry. So a candidate in a kept record is read without the store.
  struct Entry {
    Value value;
    std::string id;
    int64_t blob = 0, blobWrite = 0;
    bool known = true;  // false: its fields are unreadable here, always a candidate
    // The fields of a document in its own entry once a query read them, while
    // the indexes' budget allows: later queries share them, with no read.
    std::shared_ptr<const std::string> bytes;
  };

  // The filter of `plan` an index can answer (== , in, <, <=, >, >= on a
  // field), or null.
  static const FilterTerm* indexableFilter(const QueryPlan& plan);

  // Collects an index while a scan passes the collection's documents.
  class Builder {
   public:
    Builder(std::string prefix, FieldPath field, uint64_t generation)
        : prefix_(std::move(prefix)), field_(std::move(field)), generation_(generation) {}
    // A document by its escaped id, stored fields and where they are.
    void add(std::string_view id, std::string_view fields, int64_t blob, int64_t blobWrite);
    // The documents `other` collected, after these.
    void take(Builder&& other);
    uint64_t generation() const { return generation_; }

   private:
    friend class CacheIndex;
    std::string prefix_;
    FieldPath field_;
    uint64_t generation_;
    std::vector<Entry> entries_;
    std::vector<Entry> unknown_;
  };

  // The entries of the documents that may match `filter`, from an index of
  // `prefix` at `generation`, in the index's order (by value, then id;
  // unreadable ones last); false when there is none. The entries stay valid
  // until the next store().
  bool candidates(const std::string& prefix, const FilterTerm& filter, uint64_t generation,
                  std::vector<Entry*>* hits);
  // Keeps a candidate's fields with its entry, unless that passes kMaxBytes.
  void keepBytes(Entry& entry, std::shared_ptr<const std::string> bytes);
  void store(Builder&& built);
  // A document this client wrote into a collection: its escaped id and the
  // fields now in its own cache entry, or none when it is gone.
  struct Change {
    std::string id;
    std::optional<std::string_view> fields;
  };
  // The indexes of `prefix` that stood for generation `from` follow
  // `changes`, the only writes between it and `to`, and stand for `to`.
  void apply(const std::string& prefix, uint64_t from, uint64_t to, const std::vector<Change>& changes);
  // Indexes kept at once; the least recently used goes first. Opening a
  // project's keys asks about ten collections at once by their modification
  // date: fewer than that and each evicts the next one asked for.
  static constexpr size_t kMaxIndexes = 32;
  // Fields kept with entries, over all indexes.
  static constexpr size_t kMaxBytes = 16 << 20;
  size_t keptBytes() const { return bytes_; }

 private:
  struct Index {
    std::string prefix;
    FieldPath field = FieldPath::documentId();
    uint64_t generation = 0;
    uint64_t lastUse = 0;
    std::vector<Entry> entries;  // by value
    std::vector<Entry> unknown;
    size_t bytes = 0;  // kept with its entries
  };
  void dropBytes(Index& index);
  std::vector<Index> indexes_;
  size_t bytes_ = 0;
  uint64_t uses_ = 0;
};

}  // namespace platform::docdb::internal
