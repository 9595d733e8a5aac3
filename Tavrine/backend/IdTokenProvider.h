#pragma once
// The signed-in user's ID token, which every request to the backend carries
// as its bearer authorization so that the backend can tell who asks.
// The sign-in subsystem implements it over the current session.

#include <optional>
#include <string>

#include "platform/rx/Fwd.h"

namespace tavrine {

class IdTokenProvider {
 public:
  virtual ~IdTokenProvider() = default;
  // The first current session's ID token: absent without a session or token;
  // an error of the identity service (already recorded as non-fatal) otherwise.
  virtual platform::rx::Single<std::optional<std::string>> fetchIdToken() const = 0;
};

}  // namespace tavrine
