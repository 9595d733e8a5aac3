/*
 * Copies identity values field by field between the program's structs and the protobuf messages,
 * and turns errors into text and back. Optional fields are written only when they hold a value and
 * read back by their presence, so absent and empty stay distinct. Nested values use the same
 * overloads, as a grant does for its account. A new field has to be added in both directions, or
 * it silently arrives as its default.
 */
#include "platform/identity/internal/IdentityWire.h"

namespace platform::identity::internal {

namespace {
// A protobuf getter returns the default for an unset field, so only `has` can tell "not sent" from
// "sent empty".
template <class M>
std::optional<std::string> opt(bool has, const M& value) {
  return has ? std::optional<std::string>(value) : std::nullopt;
}
}  // namespace

void toWire(const Credential& in, remote::wire::Credential* out) {
  // The enumerator's number goes on the wire and fromWire reads 1 as phone and 2 as federated, so
  // renumbering Kind would change the protocol.
  out->set_kind(int(in.kind));
  out->set_email(in.email);
  out->set_password(in.password);
  out->set_verification_id(in.verificationId);
  out->set_verification_code(in.verificationCode);
  out->set_provider_id(in.providerId);
  if (in.idToken) out->set_id_token(*in.idToken);
  if (in.accessToken) out->set_access_token(*in.accessToken);
  if (in.rawNonce) out->set_raw_nonce(*in.rawNonce);
  if (in.displayName) out->set_display_name(*in.displayName);
}

Credential fromWire(const remote::wire::Credential& in) {
  Credential c;
  // Any other number, including 0 for an unset field and values this build does not know, is read
  // as a password credential.
  c.kind = in.kind() == 1 ? Credential::Kind::phone : in.kind() == 2 ? Credential::Kind::federated : Credential::Kind::password;
  c.email = in.email();
  c.password = in.password();
  c.verificationId = in.verification_id();
  c.verificationCode = in.verification_code();
  c.providerId = in.provider_id();
  c.idToken = opt(in.has_id_token(), in.id_token());
  c.accessToken = opt(in.has_access_token(), in.access_token());
  c.rawNonce = opt(in.has_raw_nonce(), in.raw_nonce());
  c.displayName = opt(in.has_display_name(), in.display_name());
  return c;
}

void toWire(const AccountInfo& in, remote::wire::AccountInfo* out) {
  out->set_uid(in.uid);
  out->set_is_anonymous(in.isAnonymous);
  out->set_email_verified(in.emailVerified);
  if (in.email) out->set_email(*in.email);
  if (in.phoneNumber) out->set_phone_number(*in.phoneNumber);
  if (in.displayName) out->set_display_name(*in.displayName);
  // Entries are appended in order, so `out` must arrive without providers or the lists would run
  // together.
  for (const auto& p : in.providers) {
    auto* w = out->add_providers();
    w->set_provider_id(p.providerId);
    w->set_uid(p.uid);
    if (p.displayName) w->set_display_name(*p.displayName);
    if (p.email) w->set_email(*p.email);
    if (p.phoneNumber) w->set_phone_number(*p.phoneNumber);
  }
  out->set_created_at_ms(in.createdAtMs);
  out->set_last_sign_in_at_ms(in.lastSignInAtMs);
}

AccountInfo fromWire(const remote::wire::AccountInfo& in) {
  AccountInfo a;
  a.uid = in.uid();
  a.isAnonymous = in.is_anonymous();
  a.emailVerified = in.email_verified();
  a.email = opt(in.has_email(), in.email());
  a.phoneNumber = opt(in.has_phone_number(), in.phone_number());
  a.displayName = opt(in.has_display_name(), in.display_name());
  // ProviderInfo is filled by position; neighbouring members of one type could be swapped without
  // a compile error.
  for (const auto& w : in.providers())
    a.providers.push_back(ProviderInfo{w.provider_id(), w.uid(), opt(w.has_display_name(), w.display_name()),
                                       opt(w.has_email(), w.email()), opt(w.has_phone_number(), w.phone_number())});
  a.createdAtMs = in.created_at_ms();
  a.lastSignInAtMs = in.last_sign_in_at_ms();
  return a;
}

void toWire(const TokenGrant& in, remote::wire::TokenGrant* out) {
  out->set_id_token(in.idToken);
  // Expiry and issue time both travel, so the receiver can find the token's lifetime without
  // trusting its own clock: 4,600,000 - 1,000,000 is 3,600,000 ms.
  out->set_id_token_expires_at_ms(in.idTokenExpiresAtMs);
  out->set_id_token_issued_at_ms(in.idTokenIssuedAtMs);
  out->set_refresh_token(in.refreshToken);
  toWire(in.account, out->mutable_account());
  out->set_is_new_user(in.isNewUser);
  out->set_sign_in_provider(in.signInProvider);
}

TokenGrant fromWire(const remote::wire::TokenGrant& in) {
  TokenGrant g;
  g.idToken = in.id_token();
  g.idTokenExpiresAtMs = in.id_token_expires_at_ms();
  g.idTokenIssuedAtMs = in.id_token_issued_at_ms();
  g.refreshToken = in.refresh_token();
  // A message without an account reads as the default one, giving an empty uid rather than an
  // error.
  g.account = fromWire(in.account());
  g.isNewUser = in.is_new_user();
  g.signInProvider = in.sign_in_provider();
  return g;
}

void toWire(const IdTokenClaims& in, remote::wire::IdTokenClaims* out) {
  out->set_uid(in.uid);
  out->set_issued_at_ms(in.issuedAtMs);
  out->set_expires_at_ms(in.expiresAtMs);
  out->set_auth_time_ms(in.authTimeMs);
  out->set_sign_in_provider(in.signInProvider);
}

IdTokenClaims fromWire(const remote::wire::IdTokenClaims& in) {
  // By position again: the three times stand side by side in the order issued, expires,
  // authenticated.
  return IdTokenClaims{in.uid(), in.issued_at_ms(), in.expires_at_ms(), in.auth_time_ms(), in.sign_in_provider()};
}

std::string errorText(const IdentityError& e) {
  // The newline is written even without an argument, so a missing argument and an empty one look
  // the same to the reader.
  return std::string(codeName(e.code())) + "\n" + e.argument().value_or("");
}

IdentityError errorFromText(const std::string& text) {
  // Splits at the first newline, so an argument may itself contain newlines. Without one,
  // substr(0, npos) takes the whole text as the name.
  auto nl = text.find('\n');
  std::string name = text.substr(0, nl);
  std::optional<std::string> argument;
  if (nl != std::string::npos && nl + 1 < text.size()) argument = text.substr(nl + 1);
  // Codes are matched by name, not number. The bound must stay the last enumerator: a code placed
  // after it would come back as network.
  for (int c = 0; c <= int(IdentityErrorCode::tooManyAccountsInAll); ++c)
    if (codeName(IdentityErrorCode(c)) == name) return IdentityError(IdentityErrorCode(c), argument);
  return IdentityError(IdentityErrorCode::network);
}

}  // namespace platform::identity::internal
