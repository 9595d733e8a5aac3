#pragma once
// The way a user signs up or signs in. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SignUpMethod {
  email,
  phone,
  anonymous,
  google,
  apple,
  github,
  microsoft,
};

template <>
struct CodedEnumTable<SignUpMethod> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<SignUpMethod, std::string_view>, 7> cases{{
      {SignUpMethod::email, "email"},
      {SignUpMethod::phone, "phone"},
      {SignUpMethod::anonymous, "anonymous"},
      {SignUpMethod::google, "google"},
      {SignUpMethod::apple, "apple"},
      {SignUpMethod::github, "github"},
      {SignUpMethod::microsoft, "microsoft"},
  }};
};

}  // namespace tavrine
