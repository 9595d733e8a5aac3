#pragma once
// The documents of a query, in query order, with the changes since the
// previous snapshot of the same listener (all added for the first one).

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/docdb/DocumentChange.h"
#include "platform/docdb/DocumentSnapshot.h"

namespace platform::docdb {

// A snapshot's documents. A listener's snapshot shares its result with the
// listener and makes the document snapshots only when they are first read:
// a listener hands one on for every change, and most readers of a change
// read its documentChanges and the count alone.
class QueryDocuments {
 public:
  using value_type = DocumentSnapshot;
  using size_type = size_t;
  using const_iterator = std::vector<DocumentSnapshot>::const_iterator;
  using iterator = const_iterator;
  using const_reference = const DocumentSnapshot&;
  using reference = const DocumentSnapshot&;

  // Where the documents of a shared result come from.
  struct Source {
    virtual ~Source() = default;
    virtual size_t size() const = 0;
    virtual void make(std::vector<DocumentSnapshot>& out) const = 0;
  };

  QueryDocuments() = default;
  QueryDocuments(std::vector<DocumentSnapshot> documents) : own_(std::move(documents)) {}
  explicit QueryDocuments(std::shared_ptr<const Source> source);

  size_t size() const { return lazy_ ? lazy_->size : own_.size(); }
  bool empty() const { return size() == 0; }
  const std::vector<DocumentSnapshot>& all() const { return lazy_ ? lazy_->documents() : own_; }
  operator const std::vector<DocumentSnapshot>&() const { return all(); }
  const DocumentSnapshot& operator[](size_t i) const { return all()[i]; }
  const DocumentSnapshot& at(size_t i) const { return all().at(i); }
  const DocumentSnapshot& front() const { return all().front(); }
  const DocumentSnapshot& back() const { return all().back(); }
  const_iterator begin() const { return all().begin(); }
  const_iterator end() const { return all().end(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  // For whoever fills a snapshot of their own.
  std::vector<DocumentSnapshot>& mutableAll();
  DocumentSnapshot& operator[](size_t i) { return mutableAll()[i]; }
  void reserve(size_t n) { mutableAll().reserve(n); }
  void resize(size_t n) { mutableAll().resize(n); }
  void clear() { mutableAll().clear(); }
  void push_back(DocumentSnapshot d) { mutableAll().push_back(std::move(d)); }
  template <class... Args>
  DocumentSnapshot& emplace_back(Args&&... args) {
    return mutableAll().emplace_back(std::forward<Args>(args)...);
  }

 private:
  struct Lazy {
    std::shared_ptr<const Source> source;
    size_t size = 0;
    mutable std::once_flag once;
    mutable std::vector<DocumentSnapshot> made;
    const std::vector<DocumentSnapshot>& documents() const;
  };
  std::vector<DocumentSnapshot> own_;
  // Shared by the copies of one snapshot, so it is made once for all of them.
  std::shared_ptr<const Lazy> lazy_;
};

struct QuerySnapshot {
  QueryDocuments documents;
  std::vector<DocumentChange> documentChanges;
  SnapshotMetadata metadata;
  bool empty() const { return documents.empty(); }
  size_t count() const { return documents.size(); }
};

}  // namespace platform::docdb
