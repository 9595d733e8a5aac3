#pragma once
// The role of a member in an organisation or project; memberships store the raw value. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class TavrineRole {
  owner,
  developer,
  translator,
  superUser,
  viewer,
};

template <>
struct CodedEnumTable<TavrineRole> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<TavrineRole, std::string_view>, 5> cases{{
      {TavrineRole::owner, "JTBHmjAf9fIT9aWMgLxD"},
      {TavrineRole::developer, "X5eclJ9J91RR6ehgvy04"},
      {TavrineRole::translator, "kI3FVfjlDm17jjIIQVGL"},
      {TavrineRole::superUser, "uxCLdb8DEwc2gSS1MQip"},
      {TavrineRole::viewer, "M3zcoFF8IdX6iZCKShX9"},
  }};
};

}  // namespace tavrine
