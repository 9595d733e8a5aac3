#pragma once
// The state of a human-translation order (tasks reuse it). Stored by number:
// 39, 13, 25, 78, 8; each case also has a fixed 20-character list id.

#include <cstdint>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class OrderStatus {
  completed,
  notStarted,
  inProgress,
  closed,
  caseOpened,
};

template <>
struct CodedEnumTable<OrderStatus> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<OrderStatus, std::int64_t>, 5> cases{{
      {OrderStatus::completed, 39, "zo2vgAJcT3C4AWYhOt8O"},
      {OrderStatus::notStarted, 13, "gZlZVrfVlHwDjfgaaxQJ"},
      {OrderStatus::inProgress, 25, "lGIaHPejxFp8CKMM5uip"},
      {OrderStatus::closed, 78, "Spx057571UkjFIjjmcA9"},
      {OrderStatus::caseOpened, 8, "zW56fK0B9wInHSbxFvpx"},
  }};
};

}  // namespace tavrine
