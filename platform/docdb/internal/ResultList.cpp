/*
 * Keeps a list of documents in chunks, so that handing it to readers copies pointers and a later
 * change copies at most the one chunk it touches. A sorted list of start positions, parallel to
 * the chunks, turns an index into a chunk by binary search. Insert and erase change a chunk
 * through `own`, then renumber the starts behind it.
 */
#include "platform/docdb/internal/ResultList.h"

namespace platform::docdb::internal {

ResultList::ResultList(std::vector<LocalDoc> docs) : size_(docs.size()) {
  for (size_t at = 0; at < docs.size(); at += kChunk) {
    auto chunk = std::make_shared<Chunk>();
    size_t end = std::min(docs.size(), at + kChunk);
    chunk->reserve(end - at);
    for (size_t i = at; i < end; ++i) chunk->push_back(std::move(docs[i]));
    starts_.push_back(at);
    chunks_.push_back({std::move(chunk)});
  }
}

// The last chunk starting at or before i: with starts 0, 4, 8, position 4 gives chunk 1. Needs a
// non-empty list.
size_t ResultList::chunkOf(size_t i) const {
  return size_t(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
}

const LocalDoc& ResultList::operator[](size_t i) const {
  size_t c = chunkOf(i);
  return (*chunks_[c].chunk)[i - starts_[c]];
}

ResultList::Shared ResultList::share() {
  Shared out;
  out.reserve(chunks_.size());
  for (auto& part : chunks_) {
    // Stays set even after the readers let go; only the copy made in `own` starts unshared.
    part.shared = true;
    out.push_back(part.chunk);
  }
  return out;
}

ResultList::Chunk& ResultList::own(size_t c) {
  // A shared chunk may be read on other threads at any time: never changed.
  if (chunks_[c].shared) chunks_[c] = {std::make_shared<Chunk>(*chunks_[c].chunk)};
  return *chunks_[c].chunk;
}

void ResultList::renumberFrom(size_t c) {
  for (; c < chunks_.size(); ++c) starts_[c] = c == 0 ? 0 : starts_[c - 1] + chunks_[c - 1].chunk->size();
}

void ResultList::erase(size_t i) {
  size_t c = chunkOf(i);
  // Dropped whole, so no empty chunk remains; c then names the chunk that followed, the first to
  // renumber.
  if (chunks_[c].chunk->size() == 1) {
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(c));
    starts_.erase(starts_.begin() + std::ptrdiff_t(c));
  } else {
    Chunk& chunk = own(c);
    chunk.erase(chunk.begin() + std::ptrdiff_t(i - starts_[c]));
    ++c;
  }
  --size_;
  renumberFrom(c);
}

void ResultList::insert(size_t i, LocalDoc doc) {
  if (chunks_.empty()) {
    chunks_.push_back({std::make_shared<Chunk>()});
    starts_.push_back(0);
  }
  // At the end, into the last chunk; else into the chunk holding position i.
  size_t c = i >= size_ ? chunks_.size() - 1 : chunkOf(i);
  Chunk& chunk = own(c);
  chunk.insert(chunk.begin() + std::ptrdiff_t(i - starts_[c]), std::move(doc));
  ++size_;
  if (chunk.size() >= 2 * kChunk) {
    auto rest = std::make_shared<Chunk>(std::make_move_iterator(chunk.begin() + kChunk),
                                        std::make_move_iterator(chunk.end()));
    chunk.erase(chunk.begin() + kChunk, chunk.end());
    chunks_.insert(chunks_.begin() + std::ptrdiff_t(c) + 1, Part{std::move(rest)});
    // A placeholder: `renumberFrom` below sets the real start.
    starts_.insert(starts_.begin() + std::ptrdiff_t(c) + 1, 0);
  }
  renumberFrom(c + 1);
}

}  // namespace platform::docdb::internal
