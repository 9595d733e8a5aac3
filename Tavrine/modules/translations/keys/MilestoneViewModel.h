#pragma once
// The part of a milestone that keys use: its id (a dictionary key) and name.
// and what filters ask of it: its release date and designation. Its own
// subsystem owns the full record.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/docdb/Timestamp.h"

#include "Tavrine/projects/ActiveMilestone.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct MilestoneViewModel {
  std::string id;
  std::string name;
  std::optional<platform::docdb::Timestamp> estimatedReleaseDate;
  MilestoneDesignation releaseStatus = MilestoneDesignation::none;
  friend bool operator==(const MilestoneViewModel&, const MilestoneViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::MilestoneViewModel> {
  std::size_t operator()(const tavrine::MilestoneViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.id);
    tavrine::hashCombine(h, v.name);
    return h;
  }
};
