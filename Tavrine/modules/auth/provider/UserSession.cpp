/*
 * Derives a session's sign-up method and wraps the identity user's callbacks as Singles. Each
 * Single captures its own copy of what it needs, so it can outlive the session, and it succeeds at
 * once when there is no identity user.
 */
#include "Tavrine/modules/auth/provider/UserSession.h"

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/identity/User.h"
#include "platform/rx/Single.h"

namespace tavrine {

namespace rx = platform::rx;

// The order matters: a guest without an e-mail must not count as phone. The first id that matches
// wins, so {"apple.com", "google.com"} gives apple.
SignUpMethod signUpMethodOf(const UserViewModel& record, const std::vector<std::string>& providerIds) {
  if (record.isAnonymous) return SignUpMethod::anonymous;
  if (record.email.empty()) return SignUpMethod::phone;
  for (const auto& id : providerIds) {
    if (id.find("google") != std::string::npos) return SignUpMethod::google;
    if (id.find("apple") != std::string::npos) return SignUpMethod::apple;
    if (id.find("github") != std::string::npos) return SignUpMethod::github;
    if (id.find("microsoft") != std::string::npos) return SignUpMethod::microsoft;
  }
  return SignUpMethod::email;
}

SignUpMethod UserSession::signUpMethod() const {
  std::vector<std::string> ids;
  if (firebaseUser) {
    for (const auto& info : firebaseUser->providerData()) ids.push_back(info.providerId);
  }
  return signUpMethodOf(signedInUser, ids);
}

rx::Single<std::optional<std::string>> UserSession::fetchIdToken() const {
  auto user = firebaseUser;
  return rx::Single<std::optional<std::string>>::create([user](rx::SingleObserver<std::optional<std::string>> observer) {
    if (!user) {
      observer.onSuccess(std::nullopt);
      return rx::Disposable();
    }
    // An error takes precedence over a token, and it is recorded before the observer hears of it.
    user->getIDToken(false, [observer](std::optional<std::string> token, std::exception_ptr error) {
      if (error) {
        recordError(error);
        observer.onError(error);
        return;
      }
      observer.onSuccess(token);
    });
    return rx::Disposable();
  });
}

rx::Single<UserSession> UserSession::reload() const {
  const UserSession session = *this;
  return rx::Single<UserSession>::create([session](rx::SingleObserver<UserSession> observer) {
    if (!session.firebaseUser) {
      observer.onSuccess(session);
      return rx::Disposable();
    }
    session.firebaseUser->reload([observer, session](std::exception_ptr error) {
      if (error) {
        observer.onError(error);
      } else {
        // The captured copy shares the identity user, so it shows the reloaded data; the record in
        // it is not fetched again.
        observer.onSuccess(session);
      }
    });
    return rx::Disposable();
  });
}

}  // namespace tavrine

// Uses the same two fields that equality compares, so equal sessions hash alike.
std::size_t std::hash<tavrine::UserSession>::operator()(const tavrine::UserSession& session) const {
  std::size_t seed = std::hash<tavrine::UserViewModel>{}(session.signedInUser);
  tavrine::hashCombine(seed, session.firebaseUser);
  return seed;
}
