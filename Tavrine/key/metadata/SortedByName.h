#pragma once
// The published order of statuses, tags and terms: by name ignoring case,
// stable, so names equal but for case keep the order they were read in.

#include <algorithm>
#include <vector>

#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

template <class ViewModel, class Record, class Convert>
std::vector<ViewModel> sortedByName(const std::vector<Record>& records, Convert convert) {
  std::vector<ViewModel> out;
  out.reserve(records.size());
  for (const auto& record : records) out.push_back(convert(record));
  std::stable_sort(out.begin(), out.end(), [](const ViewModel& a, const ViewModel& b) {
    return compareCaseInsensitive(a.name, b.name) < 0;
  });
  return out;
}

}  // namespace tavrine
