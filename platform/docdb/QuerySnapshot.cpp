/*
 * Builds a shared result's documents on first read, and switches to a private vector before any
 * change.
 */
#include "platform/docdb/QuerySnapshot.h"

namespace platform::docdb {

QueryDocuments::QueryDocuments(std::shared_ptr<const Source> source) {
  auto lazy = std::make_shared<Lazy>();
  // Must come before the move below, which leaves source null.
  lazy->size = source->size();
  lazy->source = std::move(source);
  lazy_ = std::move(lazy);
}

const std::vector<DocumentSnapshot>& QueryDocuments::Lazy::documents() const {
  std::call_once(once, [this] {
    made.reserve(size);
    source->make(made);
  });
  return made;
}

std::vector<DocumentSnapshot>& QueryDocuments::mutableAll() {
  if (lazy_) {
    // Copied, not moved, since copies of this snapshot may share the same Lazy.
    own_ = lazy_->documents();
    lazy_.reset();
  }
  return own_;
}

}  // namespace platform::docdb
