#pragma once
// The one wrapper over the identity service: the application-wide session
// stream, sign-out, the account operations and the sign-in methods. Singles
// start their request when subscribed; the relayed operations start at once
// and answer on a relay without replay, subscribed right after the call.
//
// The account domain's types come in through `Types`:
//   UserViewModel      the user record, with a text field `id`
//   UserSession        built as UserSession{record, identityUser}; compared with ==
//   UserProvider       observeUserByFirebaseUserId(uid) -> Observable<std::optional<UserViewModel>>
//   OnboardingState    a field `eventStream` taking Types::userSignedOutEvent()
//   UserSettingsProvider  saveAuthenticatedUserDetails(std::optional<AuthenticatedUserDetails>)

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/modules/auth/PhoneAuthResult.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "Tavrine/modules/auth/provider/Outcome.h"
#include "platform/identity/Account.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Single.h"

namespace platform::identity {
class Auth;
class User;
}  // namespace platform::identity

namespace tavrine {

using FirebaseUser = std::shared_ptr<platform::identity::User>;

// Told to clean up every record provider before the identity service signs out.
class UserSignOutDelegate {
 public:
  virtual ~UserSignOutDelegate() = default;
  virtual void cleanUpAfterSignOut() = 0;
};

struct PersonNameComponents {
  std::optional<std::string> givenName;
  std::optional<std::string> familyName;
};

// What the Apple sign-in hands back: its identity token (bytes), the name the
// person shared, and the access token of the browser flow.
struct AppleIdCredential {
  std::optional<std::vector<std::uint8_t>> identityToken;
  std::optional<PersonNameComponents> fullName;
  std::optional<std::string> accessToken;
  std::optional<std::string> email;
};

// The profile the Google sign-in shares.
struct GoogleProfile {
  std::optional<std::string> givenName;
  std::optional<std::string> familyName;
  std::string name;
  std::string email;
};

// What the Google sign-in hands back.
struct GoogleUser {
  std::optional<std::string> idToken;
  std::string accessToken;
  std::optional<GoogleProfile> profile;
};

// The identity user with its entry of the federated provider just used.
struct FirebaseUserWithProvider {
  FirebaseUser user;
  platform::identity::ProviderInfo providerInfo;
};

template <class Types>
class Authenticator {
 public:
  using UserSession = typename Types::UserSession;

  virtual ~Authenticator() = default;

  // The latest session, or none when nobody is signed in or the account has
  // no user record; replays the latest value.
  virtual const platform::rx::ReplaySubject<std::optional<UserSession>>& currentUserSession() const = 0;
  virtual void setDelegate(std::weak_ptr<UserSignOutDelegate> delegate) = 0;
  virtual void bindAuthStateToSession() = 0;
  virtual platform::rx::Observable<FirebaseUser> observeAuthState(std::shared_ptr<platform::identity::Auth> auth) = 0;
  virtual platform::rx::Observable<std::optional<UserSession>> sessionForFirebaseUser(FirebaseUser user) = 0;

  virtual platform::rx::Single<bool> signOut() = 0;

  virtual platform::rx::Observable<Outcome<FirebaseUser>> sendEmailVerification(FirebaseUser user) = 0;
  virtual platform::rx::Observable<Outcome<bool>> sendPasswordReset(const std::string& email) = 0;
  virtual platform::rx::Single<FirebaseUser> reauthenticate(FirebaseUser user, const std::string& email,
                                                            const std::string& password) = 0;
  virtual platform::rx::Single<std::string> updateDisplayName(FirebaseUser user, const std::string& displayName) = 0;
  // Sends a verification to the new address; it takes effect once verified.
  virtual platform::rx::Single<std::string> updateEmail(FirebaseUser user, const std::string& email) = 0;
  virtual platform::rx::Single<bool> updatePassword(FirebaseUser user, const std::string& password) = 0;

  virtual platform::rx::Single<FirebaseUser> signInAnonymously() = 0;
  virtual platform::rx::Single<FirebaseUser> signInWithEmail(const std::string& email, const std::string& password) = 0;
  virtual platform::rx::Single<FirebaseUser> signIn(const AppleIdCredential& credential,
                                                    const std::string& unhashedNonce) = 0;
  virtual platform::rx::Single<FirebaseUser> signIn(const GoogleUser& googleUser) = 0;
  virtual platform::rx::Single<FirebaseUserWithProvider> signInWithGithubCredential(
      const platform::identity::Credential& credential) = 0;
  virtual platform::rx::Single<FirebaseUserWithProvider> signInWithMicrosoftCredential(
      const platform::identity::Credential& credential) = 0;
  virtual platform::rx::Single<FirebaseUser> createUser(const std::string& email, const std::string& password) = 0;
  virtual platform::rx::Single<FirebaseUser> linkEmailCredential(FirebaseUser user, const std::string& email,
                                                                 const std::string& password) = 0;
  virtual platform::rx::Observable<Outcome<std::string>> verifyPhoneNumber(const std::string& fullPhoneNumber) = 0;
  virtual platform::rx::Single<PhoneAuthResult> signInWithPhoneCredential(
      const PhoneNumberVerificationViewModel& verification) = 0;
};

}  // namespace tavrine
