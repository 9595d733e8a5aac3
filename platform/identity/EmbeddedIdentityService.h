#pragma once
// The identity service in process, for one machine: accounts in leveldb
// under <data folder>/identity/accounts (opened, checked and
// repaired as the document stores are), Argon2id password hashes, ID tokens
// signed with the service's Ed25519 key (kept in the same store) and valid
// for an hour, refresh tokens kept only as SHA-256 digests (replaced on
// every use, ended after 90 days unused by default), codes sent
// through a MessageOutbox (by default files in <data folder>/identity/outbox).
// Failed password and code attempts are slowed by a FailureLimiter. Several
// clients may share one instance; safe for concurrent use.

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/identity/FailureLimiter.h"
#include "platform/identity/FederatedIdentityVerifier.h"
#include "platform/identity/IdentityService.h"
#include "platform/identity/IdentityStore.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/identity/Secrets.h"

namespace platform::identity {

struct EmbeddedIdentityOptions {
  std::filesystem::path folder;  // empty: <data folder>/identity
  std::shared_ptr<IdentityStore> store;  // null: leveldb in <folder>/accounts
  // The ID tokens' Ed25519 secret key (64 bytes); empty: kept in the store.
  std::optional<std::string> signingKey;
  std::shared_ptr<MessageOutbox> outbox;  // null: a FolderMessageOutbox in <folder>/outbox
  std::function<std::int64_t()> clockMs;  // null: the system clock
  PasswordHashCost hashCost = PasswordHashCost::interactive();
  FailureLimitPolicy limits{};
  // Where the failure counts are kept; null: in memory, with `limits`.
  std::shared_ptr<FailureLimiter> limiter;
  // By provider id; a provider without a verifier is unavailable.
  std::map<std::string, std::shared_ptr<FederatedIdentityVerifier>> federatedVerifiers;
  // Asked, with the caller's address, before a phone or provider sign-in
  // makes an account that did not exist; it throws to refuse, and then
  // nothing is made and the phone code stays usable. Null: no limit.
  std::function<void(const std::string& callerAddress)> beforeNewAccount;
  // The e-mailed links are this followed by "?mode=...&oobCode=...".
  std::string actionLinkBase = "tavrine://identity/action";
  std::int64_t idTokenLifetimeMs = 60 * 60'000;
  // A refresh token ends after this long unused; each use replaces it with
  // a new one. The replaced one still answers for a short while, so that an
  // answer lost on the way does not end the session.
  std::int64_t refreshTokenIdleLifetimeMs = 90 * 24 * 60 * 60'000LL;
  std::int64_t replacedRefreshTokenGraceMs = 2 * 60'000;
  // Password and e-mail changes and deletion need a sign-in this recent.
  std::int64_t recentSignInMs = 5 * 60'000;
  std::int64_t phoneCodeLifetimeMs = 10 * 60'000;
  std::int64_t passwordResetLifetimeMs = 60 * 60'000;
  std::int64_t emailVerificationLifetimeMs = 3 * 24 * 60 * 60'000LL;
};

class EmbeddedIdentityService : public IdentityService {
 public:
  // Opens (or creates) the store; throws IdentityError(storage) when it
  // cannot, for example while another process holds it.
  explicit EmbeddedIdentityService(EmbeddedIdentityOptions options = {});
  ~EmbeddedIdentityService() override;

  TokenGrant signInAnonymously() override;
  TokenGrant createAccount(const std::string& email, const std::string& password) override;
  TokenGrant signInWithCredential(const Credential& credential) override;
  std::string sendPhoneVerificationCode(const std::string& phoneNumber) override;

  TokenGrant refresh(const std::string& refreshToken) override;
  void revokeRefreshToken(const std::string& refreshToken) override;
  IdTokenClaims verifyIdToken(const std::string& idToken) override;

  AccountInfo lookup(const std::string& idToken) override;
  // verifyIdToken's and lookup's answers at once, from one read of the account.
  std::pair<IdTokenClaims, AccountInfo> verifiedIdToken(const std::string& idToken);
  TokenGrant reauthenticate(const std::string& idToken, const Credential& credential) override;
  TokenGrant linkCredential(const std::string& idToken, const Credential& credential) override;
  AccountInfo unlinkProvider(const std::string& idToken, const std::string& providerId) override;
  AccountInfo updateDisplayName(const std::string& idToken, const std::string& displayName) override;
  TokenGrant updatePassword(const std::string& idToken, const std::string& newPassword) override;
  void sendEmailVerification(const std::string& idToken) override;
  void sendVerifyBeforeUpdateEmail(const std::string& idToken, const std::string& newEmail) override;
  void deleteAccount(const std::string& idToken) override;

  void sendPasswordReset(const std::string& email) override;
  void confirmPasswordReset(const std::string& code, const std::string& newPassword) override;
  ActionCodeResult applyActionCode(const std::string& code) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens, reads whole and closes the accounts' store of an embedded service on `folder`
// (empty: <data folder>/identity), for the start, which offers the repair
// of a damaged store before anything uses it: throws
// platform::docdb::DocdbError (DamagedStoreError for damage) where the
// service would say only "storage".
void checkAccountsStore(const std::filesystem::path& folder = {});
// After a repair of that store: the accounts it holds an address or a phone
// number of but no longer the account itself, in words naming them ("the
// account ada@example.com ..."), for the repair's outcome.
std::vector<std::string> accountsLostByRepair(const std::filesystem::path& folder = {});
// After a repair of that store that lost records: one of them may have been
// a code's use or a session's end (a deletion), which the repaired store no
// longer holds. So no e-mailed or texted code and no refresh token it kept
// is trusted again, and every account's sessions end (its ID tokens too):
// each signs in again. The codes and sessions ended. Throws DocdbError.
std::size_t endCodesAndSessionsAfterRepair(const std::filesystem::path& folder = {});
// What the start says of it, beside what the repair could not save.
inline constexpr const char* kCodesAndSessionsEndedAfterRepair =
    "the sign-ins and codes of this computer's accounts: a change that could not be saved may have used a code or "
    "ended a sign-in, so every code e-mailed or texted before the repair no longer works and every account signs in "
    "again (ask for a new code where one is needed)";

// The trimmed address in one form for all that look alike (Unicode's NFKC
// with case folding: "ＵSER@example.com" is "user@example.com"); throws
// IdentityError(invalidEmail) unless it has the form local@domain.tld.
std::string normalizedEmail(const std::string& email);
// The same form without the check, for comparing addresses others typed.
std::string foldedEmail(const std::string& email);
// "+<digits>" with spaces, dashes, dots and parentheses removed; throws
// IdentityError(invalidPhoneNumber) unless 7 to 15 digits follow the "+".
std::string normalizedPhoneNumber(const std::string& phoneNumber);

}  // namespace platform::identity
