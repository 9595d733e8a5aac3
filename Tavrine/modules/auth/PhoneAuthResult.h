#pragma once
// The outcome of a phone sign-in: the identity user and whether this
// sign-in created the account. Users compare as the same object.

#include <cstddef>
#include <functional>
#include <memory>

#include "Tavrine/shared/HashCombine.h"

namespace platform::identity {
class User;
}

namespace tavrine {

struct PhoneAuthResult {
  std::shared_ptr<platform::identity::User> user;
  bool isNewUser = false;
  friend bool operator==(const PhoneAuthResult&, const PhoneAuthResult&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PhoneAuthResult> {
  std::size_t operator()(const tavrine::PhoneAuthResult& r) const {
    std::size_t seed = 0;
    tavrine::hashCombine(seed, r.user);
    tavrine::hashCombine(seed, r.isNewUser);
    return seed;
  }
};
