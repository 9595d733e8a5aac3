#include "server/IdentityServer.h"

#include <map>

#include "platform/identity/IdentityError.h"
#include "platform/identity/internal/IdentityWire.h"
#include "server/Log.h"

namespace tavrine::server {

using namespace platform::identity;
using namespace platform::identity::internal;
namespace rwire = ::platform::remote::wire;

namespace {
constexpr int64_t kIdentityLock = 7443002;

template <class F>
auto storage(F f) {
  try {
    return f();
  } catch (const PgError& e) {
    // A lost database is logged by the pool, once.
    if (!e.isConnectionLost()) logLine(std::string("identity store: ") + e.what());
    fail(IdentityErrorCode::storage);
  }
}
}  // namespace

std::optional<std::string> PgIdentityStore::get(const std::string& key) {
  return storage([&]() -> std::optional<std::string> {
    auto c = pool_->acquire();
    PgResult r = c->exec("SELECT value FROM identity_records WHERE key = $1", {PgParam::bytes(key)});
    if (!r.rows()) return std::nullopt;
    return std::string(r.bytes(0, 0));
  });
}

void PgIdentityStore::write(const Batch& batch) {
  storage([&] {
    auto c = pool_->acquire();
    PgTransaction tx(*c);
    for (const auto& [key, value] : batch.ops()) {
      if (value)
        c->exec("INSERT INTO identity_records VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                {PgParam::bytes(key), PgParam::bytes(*value)});
      else
        c->exec("DELETE FROM identity_records WHERE key = $1", {PgParam::bytes(key)});
    }
    tx.commit();
    return 0;
  });
}

std::vector<std::string> PgIdentityStore::keysWithPrefix(const std::string& prefix) {
  return storage([&] {
    auto c = pool_->acquire();
    // Keys are UTF-8, which never holds the byte 0xff.
    PgResult r = c->exec("SELECT key FROM identity_records WHERE key >= $1 AND key < $2 ORDER BY key",
                         {PgParam::bytes(prefix), PgParam::bytes(prefix + '\xff')});
    std::vector<std::string> keys;
    for (int i = 0; i < r.rows(); ++i) keys.emplace_back(r.bytes(i, 0));
    return keys;
  });
}

void PgIdentityStore::lock() {
  storage([&] {
    PgPool::Lease c = pool_->acquire();
    c->exec("SELECT pg_advisory_lock($1)", {PgParam::integer(kIdentityLock)});
    locked_.emplace(std::move(c));
    return 0;
  });
}

void PgIdentityStore::unlock() {
  if (!locked_) return;
  try {
    (*locked_)->exec("SELECT pg_advisory_unlock($1)", {PgParam::integer(kIdentityLock)});
  } catch (const PgError&) {
    // A broken connection has let go of its lock already.
  }
  locked_.reset();
}

// "ipv4:10.0.0.7:50412" or "ipv6:[::1]:50412" without the port: one caller
// however many connections it opens.
static std::string callerAddressOf(const std::string& peer) {
  std::string address = peer.substr(peer.find(':') + 1);
  const auto port = address.rfind(':');
  const auto bracket = address.rfind(']');
  if (port != std::string::npos && (bracket == std::string::npos ? address.find(':') == port : port > bracket))
    address.resize(port);
  return address;
}

grpc::Status IdentityGrpcService::Call(grpc::ServerContext* ctx, const rwire::IdentityRequest* req,
                                       rwire::IdentityResponse* resp) {
  auto arg = [&](int i) -> const std::string& {
    static const std::string none;
    return i < req->args_size() ? req->args(i) : none;
  };
  const std::string& op = req->operation();
  IdentityService& s = *service_;
  try {
    Credential credential = fromWire(req->credential());
    credential.callerAddress = ctx ? callerAddressOf(ctx->peer()) : std::string();
    auto grant = [&](const TokenGrant& g) { toWire(g, resp->mutable_grant()); };
    auto account = [&](const AccountInfo& a) { toWire(a, resp->mutable_account()); };
    if (op == "signInAnonymously") grant(s.signInAnonymously());
    else if (op == "createAccount") grant(s.createAccount(arg(0), arg(1)));
    else if (op == "signInWithCredential") grant(s.signInWithCredential(credential));
    else if (op == "sendPhoneVerificationCode") resp->set_text(s.sendPhoneVerificationCode(arg(0)));
    else if (op == "refresh") grant(s.refresh(arg(0)));
    else if (op == "revokeRefreshToken") s.revokeRefreshToken(arg(0));
    else if (op == "verifyIdToken") toWire(s.verifyIdToken(arg(0)), resp->mutable_claims());
    else if (op == "lookup") account(s.lookup(arg(0)));
    else if (op == "reauthenticate") grant(s.reauthenticate(arg(0), credential));
    else if (op == "linkCredential") grant(s.linkCredential(arg(0), credential));
    else if (op == "unlinkProvider") account(s.unlinkProvider(arg(0), arg(1)));
    else if (op == "updateDisplayName") account(s.updateDisplayName(arg(0), arg(1)));
    else if (op == "updatePassword") grant(s.updatePassword(arg(0), arg(1)));
    else if (op == "sendEmailVerification") s.sendEmailVerification(arg(0));
    else if (op == "sendVerifyBeforeUpdateEmail") s.sendVerifyBeforeUpdateEmail(arg(0), arg(1));
    else if (op == "deleteAccount") s.deleteAccount(arg(0));
    else if (op == "sendPasswordReset") s.sendPasswordReset(arg(0));
    else if (op == "confirmPasswordReset") s.confirmPasswordReset(arg(0), arg(1));
    else if (op == "applyActionCode") {
      ActionCodeResult a = s.applyActionCode(arg(0));
      resp->mutable_action()->set_operation(int(a.operation));
      resp->mutable_action()->set_email(a.email);
    } else {
      return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no such operation");
    }
    return grpc::Status::OK;
  } catch (const IdentityError& e) {
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, errorText(e));
  }
}

}  // namespace tavrine::server
