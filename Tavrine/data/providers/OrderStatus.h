#pragma once
// The state of a human-translation order, as far as the order provider reads
// it. Coded names in the form of CodedEnum.h; the orders subsystem owns it.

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
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<OrderStatus, std::string_view>, 5> cases{{
      {OrderStatus::completed, "completed"},
      {OrderStatus::notStarted, "notStarted"},
      {OrderStatus::inProgress, "inProgress"},
      {OrderStatus::closed, "closed"},
      {OrderStatus::caseOpened, "caseOpened"},
  }};
};

}  // namespace tavrine
