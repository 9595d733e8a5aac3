#pragma once
// Filter some providers apply to the records they read. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class DbQueryResultsModification : int {
  doNotModify = 0,
  allowOnlyNotYetRespondedInvitations = 1,
  allowOnlyAcceptedInvitations = 2,
  allowBothAcceptedAndNotYetRespondedInvitations = 3,
  allowOnlyInProgressOrders = 4,
};

template <>
struct CodedEnumTable<DbQueryResultsModification> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<DbQueryResultsModification, int>, 5> cases{{
      {DbQueryResultsModification::doNotModify, 0},
      {DbQueryResultsModification::allowOnlyNotYetRespondedInvitations, 1},
      {DbQueryResultsModification::allowOnlyAcceptedInvitations, 2},
      {DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations, 3},
      {DbQueryResultsModification::allowOnlyInProgressOrders, 4},
  }};
};

}  // namespace tavrine
