#pragma once
// Splits lists into consecutive batches for queries that take a bounded list
// of ids ("in" conditions) and joins the per-batch results again. One
// instance per kind of list lives for the process; the batch size may be set
// from any thread.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace tavrine {

template <class InputElement, class OutputElement>
class ArrayOfArraysCreator {
 public:
  explicit ArrayOfArraysCreator(int batchSize) : batchSize_(batchSize) {}

  int batchSize() const { return batchSize_.load(); }
  void setBatchSize(int size) { batchSize_.store(size); }

  // Batches of the batch size (2 when it is below 3) in input order; only
  // the last may be shorter, and an empty input gives no batch.
  std::vector<std::vector<InputElement>> makeBatches(const std::vector<InputElement>& elements) const {
    const int requested = batchSize();
    const std::size_t size = requested >= 3 ? static_cast<std::size_t>(requested) : 2;
    std::vector<std::vector<InputElement>> batches;
    batches.reserve((elements.size() + size - 1) / size);
    for (std::size_t i = 0; i < elements.size(); i += size) {
      const auto end = std::min(elements.size(), i + size);
      batches.emplace_back(elements.begin() + static_cast<std::ptrdiff_t>(i),
                           elements.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return batches;
  }

  std::vector<OutputElement> joinBatches(const std::vector<std::vector<OutputElement>>& batches) const {
    std::vector<OutputElement> out;
    std::size_t total = 0;
    for (const auto& batch : batches) total += batch.size();
    out.reserve(total);
    for (const auto& batch : batches) out.insert(out.end(), batch.begin(), batch.end());
    return out;
  }

 private:
  std::atomic<int> batchSize_;
};

}  // namespace tavrine
