#pragma once
// The identity values on the team server's wire, for RemoteIdentityService
// and the server that answers it.

#include "platform/identity/Account.h"
#include "platform/identity/IdentityError.h"
#include "remote.pb.h"

namespace platform::identity::internal {

void toWire(const Credential& in, remote::wire::Credential* out);
Credential fromWire(const remote::wire::Credential& in);
void toWire(const AccountInfo& in, remote::wire::AccountInfo* out);
AccountInfo fromWire(const remote::wire::AccountInfo& in);
void toWire(const TokenGrant& in, remote::wire::TokenGrant* out);
TokenGrant fromWire(const remote::wire::TokenGrant& in);
void toWire(const IdTokenClaims& in, remote::wire::IdTokenClaims* out);
IdTokenClaims fromWire(const remote::wire::IdTokenClaims& in);

// "<code name>\n<argument>", and back (an unknown name: network).
std::string errorText(const IdentityError& e);
IdentityError errorFromText(const std::string& text);

}  // namespace platform::identity::internal
