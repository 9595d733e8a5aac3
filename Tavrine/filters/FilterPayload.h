#pragma once
// The filter the key list applies, and whether it lives only in the editor.

#include <cstddef>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "Tavrine/filters/FilterViewModel.h"

namespace tavrine {

struct FilterPayload {
  std::optional<FilterViewModel> filter;
  bool isEphemeral = false;

  std::size_t hash() const;
  friend bool operator==(const FilterPayload&, const FilterPayload&) = default;
};

// "filter" only when present; "isEphemeral" always and required.
nlohmann::json toJson(const FilterPayload& payload);
void fromJson(const nlohmann::json& json, FilterPayload& payload);

}  // namespace tavrine
