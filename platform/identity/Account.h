#pragma once
// Plain values that cross between the identity service and its clients (in
// process today, over the team server's wire later). Times are milliseconds
// since 1970 UTC.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::identity {

// Provider ids of the sign-in methods an account can have.
namespace provider_id {
inline constexpr const char* password = "password";
inline constexpr const char* phone = "phone";
inline constexpr const char* google = "google.com";
inline constexpr const char* apple = "apple.com";
inline constexpr const char* github = "github.com";
inline constexpr const char* microsoft = "microsoft.com";
}  // namespace provider_id

// The id every account reports as its own provider.
inline constexpr const char* kServiceProviderId = "tavrine";

// One sign-in method linked to an account.
struct ProviderInfo {
  std::string providerId;
  std::string uid;  // the account's id at that provider (e-mail, number, subject)
  std::optional<std::string> displayName;
  std::optional<std::string> email;
  std::optional<std::string> phoneNumber;
  bool operator==(const ProviderInfo&) const = default;
};

struct AccountInfo {
  std::string uid;
  bool isAnonymous = false;
  bool emailVerified = false;
  std::optional<std::string> email;
  std::optional<std::string> phoneNumber;
  std::optional<std::string> displayName;
  std::vector<ProviderInfo> providers;  // in the order they were linked
  std::int64_t createdAtMs = 0;
  std::int64_t lastSignInAtMs = 0;
  bool operator==(const AccountInfo&) const = default;
};

// What a sign-in, sign-up, link or refresh hands the client.
struct TokenGrant {
  std::string idToken;
  std::int64_t idTokenExpiresAtMs = 0;
  // By the issuer's clock, as the expiry: with it, how long the token lives
  // whatever the client's own clock says. 0 from an issuer that does not tell.
  std::int64_t idTokenIssuedAtMs = 0;
  std::string refreshToken;
  AccountInfo account;
  bool isNewUser = false;
  // The provider of this sign-in ("password", "anonymous", "github.com", ...).
  std::string signInProvider;
};

// What a verified ID token says.
struct IdTokenClaims {
  std::string uid;
  std::int64_t issuedAtMs = 0;
  std::int64_t expiresAtMs = 0;
  std::int64_t authTimeMs = 0;  // the last time the user proved a credential
  std::string signInProvider;
  bool operator==(const IdTokenClaims&) const = default;
};

// A proof of identity: e-mail and password, a phone code, or a provider's
// tokens from a federated sign-in (the service checks them with the provider).
struct Credential {
  enum class Kind { password, phone, federated };
  Kind kind = Kind::password;
  // password
  std::string email;
  std::string password;
  // phone
  std::string verificationId;
  std::string verificationCode;
  // federated
  std::string providerId;
  std::optional<std::string> idToken;
  std::optional<std::string> accessToken;
  std::optional<std::string> rawNonce;
  std::optional<std::string> displayName;
  // Where the attempt comes from, for the failed-attempt limit: set by the
  // team server from the connection, never taken from the client; empty in
  // process.
  std::string callerAddress;

  std::string credentialProviderId() const;

  static Credential emailPassword(std::string email, std::string password);
  static Credential phoneCode(std::string verificationId, std::string code);
  static Credential federated(std::string providerId, std::optional<std::string> idToken,
                              std::optional<std::string> accessToken, std::optional<std::string> rawNonce = std::nullopt,
                              std::optional<std::string> displayName = std::nullopt);
};

// What an applied e-mail action code did.
struct ActionCodeResult {
  enum class Operation { verifyEmail, verifyAndChangeEmail };
  Operation operation = Operation::verifyEmail;
  std::string email;  // the address now verified (the new one after a change)
};

}  // namespace platform::identity
