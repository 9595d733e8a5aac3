#pragma once
// A capitalisation choice as a row of an option list, with its on-screen
// state. A value with equality and hash.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/CapitalizationOption.h"

namespace tavrine {

struct StatefulCapitalizationOption {
  std::string id;
  CapitalizationOption option = CapitalizationOption::original;
  UiState state;
  friend bool operator==(const StatefulCapitalizationOption&, const StatefulCapitalizationOption&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulCapitalizationOption> {
  std::size_t operator()(const tavrine::StatefulCapitalizationOption& o) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, o.id);
    tavrine::hashMix(h, static_cast<std::size_t>(o.option));
    tavrine::hashCombine(h, o.state);
    return h;
  }
};
