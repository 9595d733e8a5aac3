/*
 * Joins a filter and its UI state under a row id and makes the row comparable and hashable, with
 * std::hash forwarding to the member function so that both give the same value.
 */
#pragma once
// A row of the filter lists: a filter with its on-screen state.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/UiState.h"

namespace tavrine {

struct StatefulFilter {
  std::string id;
  FilterViewModel filter;
  UiState state;

  static StatefulFilter make(std::string id, FilterViewModel filter, UiState state) {
    return {std::move(id), std::move(filter), std::move(state)};
  }
  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, id);
    // The filter supplies a finished hash, whereas hashCombine is given the values themselves.
    hashMix(seed, filter.hash());
    hashCombine(seed, state);
    return seed;
  }
  friend bool operator==(const StatefulFilter&, const StatefulFilter&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulFilter> {
  std::size_t operator()(const tavrine::StatefulFilter& row) const { return row.hash(); }
};
