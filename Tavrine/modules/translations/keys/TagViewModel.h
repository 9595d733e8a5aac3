#pragma once
// The part of a tag that keys use: its id (a dictionary key) and name.
// Its own subsystem owns the full record.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct TagViewModel {
  std::string id;
  std::string name;
  friend bool operator==(const TagViewModel&, const TagViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TagViewModel> {
  std::size_t operator()(const tavrine::TagViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.id);
    tavrine::hashCombine(h, v.name);
    return h;
  }
};
