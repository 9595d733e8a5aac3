#pragma once
// The signed-in user as the application sees it: the "users" record and the
// identity service's user of the same account (shared, refreshed in place by
// reload). Immutable; two sessions are equal when their records are equal
// and they hold the same identity user object.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/coded/SignUpMethod.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Fwd.h"

namespace platform::identity {
class User;
}

namespace tavrine {

struct UserSession {
  UserViewModel signedInUser;
  std::shared_ptr<platform::identity::User> firebaseUser;

  // Guest, then phone (no e-mail on the record), then the first linked
  // provider naming google, apple, github or microsoft; otherwise e-mail.
  SignUpMethod signUpMethod() const;
  // The current ID token (not forced); none when the service gives neither
  // token nor error. A failure is recorded with the crash reporter.
  platform::rx::Single<std::optional<std::string>> fetchIdToken() const;
  // Reloads the identity user from the service and succeeds with this session.
  platform::rx::Single<UserSession> reload() const;

  friend bool operator==(const UserSession&, const UserSession&) = default;
};

// The method of a record and the identity user's provider ids, in their order.
SignUpMethod signUpMethodOf(const UserViewModel& record, const std::vector<std::string>& providerIds);

}  // namespace tavrine

template <>
struct std::hash<tavrine::UserSession> {
  std::size_t operator()(const tavrine::UserSession& session) const;
};
