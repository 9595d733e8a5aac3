/*
 * A plain value whose defaulted equality also serves isEmpty, with a std::hash over the same eight
 * fields, so that equal values hash alike.
 */
#pragma once
// The credentials typed into the sign-in or sign-up form, with the chosen
// method, handed to the screen that continues the flow.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/SignUpMethod.h"

namespace tavrine {

struct SignInOrUpViewModel {
  std::string firstName;
  std::string lastName;
  std::string emailAddress;
  std::string password;
  std::string dialingCodeWithPrefix;
  std::string phoneNumber;
  SignUpMethod signupMethod = SignUpMethod::email;
  bool isNewUser = false;

  static SignInOrUpViewModel empty() { return {}; }
  // Any departure from the defaults counts: blank texts with isNewUser set, or with a method other
  // than email, are not empty.
  bool isEmpty() const { return *this == SignInOrUpViewModel{}; }
  friend bool operator==(const SignInOrUpViewModel&, const SignInOrUpViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::SignInOrUpViewModel> {
  // The defaulted == picks up a new field by itself, but this list does not. A field left out
  // keeps the hash valid and only adds collisions.
  std::size_t operator()(const tavrine::SignInOrUpViewModel& v) const {
    std::size_t seed = 0;
    for (const std::string* text :
         {&v.firstName, &v.lastName, &v.emailAddress, &v.password, &v.dialingCodeWithPrefix, &v.phoneNumber}) {
      tavrine::hashCombine(seed, *text);
    }
    tavrine::hashCombine(seed, std::string(tavrine::toRaw(v.signupMethod)));
    tavrine::hashCombine(seed, v.isNewUser);
    return seed;
  }
};
