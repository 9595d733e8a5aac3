#pragma once
// The filter the key list applies, whether it lives only in the editor, and
// a task it refers to (the key list applies payloads without one).

#include <cstddef>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/tasks/TaskViewModel.h"

namespace tavrine {

struct FilterPayload {
  std::optional<FilterViewModel> filter;
  bool isEphemeral = false;
  std::optional<TaskViewModel> task;

  std::size_t hash() const;
  friend bool operator==(const FilterPayload&, const FilterPayload&) = default;
};

// "filter" and "task" only when present; "isEphemeral" always and required.
nlohmann::json toJson(const FilterPayload& payload);
void fromJson(const nlohmann::json& json, FilterPayload& payload);

}  // namespace tavrine
