#pragma once
// The part of a translation status that keys use: its id (a dictionary key)
// and name. The statuses subsystem owns the full record.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct StatusViewModel {
  std::string id;
  std::string name;
  friend bool operator==(const StatusViewModel&, const StatusViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatusViewModel> {
  std::size_t operator()(const tavrine::StatusViewModel& s) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, s.id);
    tavrine::hashCombine(h, s.name);
    return h;
  }
};
