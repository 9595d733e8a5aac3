#pragma once
// How a new member is invited. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class MemberInvitationMethod {
  phone,
  email,
};

template <>
struct CodedEnumTable<MemberInvitationMethod> {
  static constexpr unsigned traits = 0u;
  static constexpr std::array<CodedCase<MemberInvitationMethod, std::string_view>, 2> cases{{
      {MemberInvitationMethod::phone, "phone"},
      {MemberInvitationMethod::email, "email"},
  }};
};

}  // namespace tavrine
