#include "platform/identity/RemoteIdentityService.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <future>
#include <memory>
#include <string_view>

#include "platform/identity/Auth.h"

#include "platform/identity/internal/IdentityWire.h"
#include "remote.grpc.pb.h"

namespace platform::identity {

using namespace internal;
namespace wire = remote::wire;

std::optional<std::string> idTokenFor(const std::shared_ptr<Auth>& auth) {
  auto user = auth ? auth->currentUser() : nullptr;
  if (!user) return std::string();
  // A token still valid is had at once: through the client's queue it could
  // wait behind a sign-in or sign-out whose listeners wait for this very call.
  if (auto valid = user->currentIdToken()) return valid;
  auto token = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = token->get_future();
  user->getIDToken(false, [token](std::optional<std::string> t, std::exception_ptr) {
    token->set_value(t && !t->empty() ? t : std::nullopt);
  });
  // Without a token in time the call waits for a later one: sent as nobody's,
  // the server would refuse what needs the user (offline edits among it).
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

void supplyIdTokensFrom(std::weak_ptr<Auth> weak) {
  remote::setIdTokenSupplier([weak]() -> std::optional<std::string> { return idTokenFor(weak.lock()); });
}

struct RemoteIdentityService::Impl {
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<wire::IdentityService::Stub> stub;

  // What the user asks for (a sign-in, a new account) tries the server at
  // once: a connection that failed before (a start without it) would wait
  // out its backoff, and say the server could not be reached after it is back.
  void connectNow() {
    if (!channel || channel->GetState(false) == GRPC_CHANNEL_READY) return;
    grpc::experimental::ChannelResetConnectionBackoff(channel.get());
    channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(5));
  }

  wire::IdentityResponse call(const char* operation, std::initializer_list<std::string> args,
                              const Credential* credential = nullptr) {
    // A token's refresh in the background keeps the connection's own pace.
    if (std::string_view(operation) != "refresh") connectNow();
    wire::IdentityRequest req;
    req.set_operation(operation);
    for (const auto& a : args) req.add_args(a);
    if (credential) toWire(*credential, req.mutable_credential());
    wire::IdentityResponse resp;
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    grpc::Status st = stub->Call(&ctx, req, &resp);
    if (st.error_code() == grpc::StatusCode::FAILED_PRECONDITION) throw errorFromText(st.error_message());
    if (!st.ok()) throw IdentityError(IdentityErrorCode::network);
    return resp;
  }
};

RemoteIdentityService::RemoteIdentityService(const remote::ServerSettings& settings) : impl_(std::make_unique<Impl>()) {
  // Identity calls carry their tokens as arguments, never the process's.
  impl_->channel = remote::makeChannel(settings, [] { return std::string(); });
  impl_->stub = wire::IdentityService::NewStub(impl_->channel);
}
RemoteIdentityService::~RemoteIdentityService() = default;

TokenGrant RemoteIdentityService::signInAnonymously() { return fromWire(impl_->call("signInAnonymously", {}).grant()); }
TokenGrant RemoteIdentityService::createAccount(const std::string& email, const std::string& password) {
  return fromWire(impl_->call("createAccount", {email, password}).grant());
}
TokenGrant RemoteIdentityService::signInWithCredential(const Credential& credential) {
  return fromWire(impl_->call("signInWithCredential", {}, &credential).grant());
}
std::string RemoteIdentityService::sendPhoneVerificationCode(const std::string& phoneNumber) {
  return impl_->call("sendPhoneVerificationCode", {phoneNumber}).text();
}
TokenGrant RemoteIdentityService::refresh(const std::string& refreshToken) {
  return fromWire(impl_->call("refresh", {refreshToken}).grant());
}
void RemoteIdentityService::revokeRefreshToken(const std::string& refreshToken) {
  impl_->call("revokeRefreshToken", {refreshToken});
}
IdTokenClaims RemoteIdentityService::verifyIdToken(const std::string& idToken) {
  return fromWire(impl_->call("verifyIdToken", {idToken}).claims());
}
AccountInfo RemoteIdentityService::lookup(const std::string& idToken) {
  return fromWire(impl_->call("lookup", {idToken}).account());
}
TokenGrant RemoteIdentityService::reauthenticate(const std::string& idToken, const Credential& credential) {
  return fromWire(impl_->call("reauthenticate", {idToken}, &credential).grant());
}
TokenGrant RemoteIdentityService::linkCredential(const std::string& idToken, const Credential& credential) {
  return fromWire(impl_->call("linkCredential", {idToken}, &credential).grant());
}
AccountInfo RemoteIdentityService::unlinkProvider(const std::string& idToken, const std::string& providerId) {
  return fromWire(impl_->call("unlinkProvider", {idToken, providerId}).account());
}
AccountInfo RemoteIdentityService::updateDisplayName(const std::string& idToken, const std::string& displayName) {
  return fromWire(impl_->call("updateDisplayName", {idToken, displayName}).account());
}
TokenGrant RemoteIdentityService::updatePassword(const std::string& idToken, const std::string& newPassword) {
  return fromWire(impl_->call("updatePassword", {idToken, newPassword}).grant());
}
void RemoteIdentityService::sendEmailVerification(const std::string& idToken) {
  impl_->call("sendEmailVerification", {idToken});
}
void RemoteIdentityService::sendVerifyBeforeUpdateEmail(const std::string& idToken, const std::string& newEmail) {
  impl_->call("sendVerifyBeforeUpdateEmail", {idToken, newEmail});
}
void RemoteIdentityService::deleteAccount(const std::string& idToken) { impl_->call("deleteAccount", {idToken}); }
void RemoteIdentityService::sendPasswordReset(const std::string& email) { impl_->call("sendPasswordReset", {email}); }
void RemoteIdentityService::confirmPasswordReset(const std::string& code, const std::string& newPassword) {
  impl_->call("confirmPasswordReset", {code, newPassword});
}
ActionCodeResult RemoteIdentityService::applyActionCode(const std::string& code) {
  auto a = impl_->call("applyActionCode", {code}).action();
  return ActionCodeResult{a.operation() == 1 ? ActionCodeResult::Operation::verifyAndChangeEmail
                                             : ActionCodeResult::Operation::verifyEmail,
                          a.email()};
}

}  // namespace platform::identity
