#pragma once
// The add-ons of a translation order, stored by number, and an add-on as a
// row of the add-ons list with its on-screen state. Values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class OrderAddon { proQuality };

template <>
struct CodedEnumTable<OrderAddon> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<OrderAddon, std::int64_t>, 1> cases{{{OrderAddon::proQuality, 37}}};
};

struct StatefulOrderAddon {
  std::string id;
  OrderAddon addon = OrderAddon::proQuality;
  UiState state;
  friend bool operator==(const StatefulOrderAddon&, const StatefulOrderAddon&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulOrderAddon> {
  std::size_t operator()(const tavrine::StatefulOrderAddon& a) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, a.id);
    tavrine::hashMix(h, static_cast<std::size_t>(a.addon));
    tavrine::hashCombine(h, a.state);
    return h;
  }
};
