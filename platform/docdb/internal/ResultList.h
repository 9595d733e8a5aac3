#pragma once
// A listener's last result in query order, kept in chunks that the
// snapshots made from it share: a change copies the chunk it touches and
// the list of chunks, never the whole result, so its cost does not grow
// with the result's size but for the list of chunks, one entry per 256 documents.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/docdb/ResourcePath.h"

namespace platform::docdb::internal {

class DocumentData;

// A document of the latency-compensated view; snapshots share its fields.
struct LocalDoc {
  ResourcePath path;
  std::shared_ptr<const DocumentData> fields;
  bool pending = false;
};

class ResultList {
 public:
  using Chunk = std::vector<LocalDoc>;
  // The chunks as they stood, for a snapshot to read.
  using Shared = std::vector<std::shared_ptr<const Chunk>>;

  ResultList() = default;
  explicit ResultList(std::vector<LocalDoc> docs);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const LocalDoc& operator[](size_t i) const;
  const LocalDoc& front() const { return chunks_.front().chunk->front(); }

  // The first position whose document `before` is false for, `before` being
  // true for a leading run of the result (as for std::partition_point).
  template <class Before>
  size_t partitionPoint(Before before) const {
    auto c = std::partition_point(chunks_.begin(), chunks_.end(),
                                  [&](const Part& part) { return before(part.chunk->back()); });
    if (c == chunks_.end()) return size_;
    size_t index = size_t(c - chunks_.begin());
    auto in = std::partition_point(c->chunk->begin(), c->chunk->end(), before);
    return starts_[index] + size_t(in - c->chunk->begin());
  }

  void erase(size_t i);
  void insert(size_t i, LocalDoc doc);

  template <class F>
  void forEach(F f) const {
    for (auto& part : chunks_)
      for (auto& d : *part.chunk) f(d);
  }

  // The chunks as they stand, which this list copies before it changes them.
  Shared share();

 private:
  static constexpr size_t kChunk = 256;
  // The chunk holding position `i` (i < size_), found by the chunks' starts.
  size_t chunkOf(size_t i) const;
  // The chunk to change, copied first when a snapshot shares it.
  Chunk& own(size_t c);
  void renumberFrom(size_t c);

  struct Part {
    std::shared_ptr<Chunk> chunk;
    bool shared = false;  // handed to a snapshot
  };
  std::vector<Part> chunks_;  // none empty
  std::vector<size_t> starts_;                  // each chunk's first position
  size_t size_ = 0;
};

}  // namespace platform::docdb::internal
