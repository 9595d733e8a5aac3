#pragma once
// Settings entries of an organisation's actions menu. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class OrgSettingAction {
  manageApiKeys,
  orgSettings,
  manageOrgAddress,
  manageMembers,
};

template <>
struct CodedEnumTable<OrgSettingAction> {
  static constexpr unsigned traits = kAllCases | kIdentity;
  static constexpr std::array<CodedCase<OrgSettingAction, std::string_view>, 4> cases{{
      {OrgSettingAction::manageApiKeys, "m1Ec6MR3GMYg28y5Jq0B"},
      {OrgSettingAction::orgSettings, "rTw2QZrF5hkT1q4r1rpO"},
      {OrgSettingAction::manageOrgAddress, "QPSTB1U17WSZ686KEn2O"},
      {OrgSettingAction::manageMembers, "Vq8mK2dXr4TnB7zLw1Hs"},
  }};
};

}  // namespace tavrine
