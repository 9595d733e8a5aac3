#pragma once
// The part of a screenshot that keys use: its id (a dictionary key) and name.
// Its own subsystem owns the full record.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct ScreenshotViewModel {
  std::string id;
  std::string name;
  friend bool operator==(const ScreenshotViewModel&, const ScreenshotViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ScreenshotViewModel> {
  std::size_t operator()(const tavrine::ScreenshotViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.id);
    tavrine::hashCombine(h, v.name);
    return h;
  }
};
