#pragma once
// The identity service on the server: the embedded service's logic on a
// table of the database (so every replica sees every account, and
// multi-key updates are one at a time across replicas), served over the
// team server's wire.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/identity/FailureLimiter.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/IdentityService.h"
#include "platform/identity/IdentityStore.h"
#include "server/CallPool.h"
#include "server/Pg.h"
#include "remote.grpc.pb.h"

namespace tavrine::server {

class PgIdentityStore final : public platform::identity::IdentityStore {
 public:
  explicit PgIdentityStore(std::shared_ptr<PgPool> pool) : pool_(std::move(pool)) {}
  std::optional<std::string> get(const std::string& key) override;
  void write(const Batch& batch) override;
  std::vector<std::string> keysWithPrefix(const std::string& prefix) override;
  void lock() override;
  void unlock() override;

 private:
  // The work of `f` on the connection that holds the lock when this thread
  // holds it (a holder waiting for a second connection could wait on
  // those that wait for its lock), else on one of the pool.
  template <class F>
  auto onConnection(F f);

  std::shared_ptr<PgPool> pool_;
  std::optional<PgPool::Lease> locked_;  // the connection holding the advisory lock; its holder's alone
  std::atomic<std::thread::id> lockedBy_{};

  // Reads outside the lock go together: every call's token check reads its
  // account, and the threads that ask while a read is out take one round
  // trip and one connection for all of them, not one each.
  struct Read {
    std::string key;
    std::optional<std::string> value;
    bool done = false, failed = false;
  };
  static constexpr int kReadsAtOnce = 2;
  platform::Mutex readsMu_;
  platform::CondVar readsCv_;
  std::vector<Read*> queued_ GUARDED_BY(readsMu_);
  int reading_ GUARDED_BY(readsMu_) = 0;
};

// The failure counts of sign-in attempts in the database, so that every
// replica counts every guess and a restart forgets none; rows are locked
// while an attempt is counted.
class PgFailureLimiter final : public platform::identity::FailureLimiter {
 public:
  // `clock`: the time of an attempt released without one (none: the replica's own).
  PgFailureLimiter(std::shared_ptr<PgPool> pool, Policy policy, std::shared_ptr<PgClock> clock = nullptr)
      : FailureLimiter(policy), pool_(std::move(pool)), clock_(std::move(clock)) {}
  Attempt begin(const std::string& accountKey, const std::string& addressKey, std::int64_t nowMs) override;
  void check(const std::string& key, std::int64_t nowMs) const override;
  void recordFailure(const std::string& key, std::int64_t nowMs) override;
  void recordSuccess(const std::string& key) override;

 protected:
  void release(const std::vector<Attempt::Key>& keys, bool failed, bool succeeded, std::int64_t nowMs) override;

 private:
  std::shared_ptr<PgPool> pool_;
  std::shared_ptr<PgClock> clock_;
};

// Accounts made (sign-ups, anonymous sign-ins, and phone or provider
// sign-ins that make a new account) an hour per caller network (an IPv4
// address, an IPv6 address's /64) and in all, in the database so that every
// replica counts every one; twice as many at once. The budget in all, spent,
// is charged to those who spent it: a caller each of whose networks (an
// IPv4 address, /24, /16 and /8; an IPv6 /64, /48, /32, /24 and /16,
// however many of the narrower it rotates through) made fewer than a tenth
// of a network's hour lately still makes one, from a reserve as large as
// the budget in all.
class PgNewAccountLimiter {
 public:
  PgNewAccountLimiter(std::shared_ptr<PgPool> pool, std::shared_ptr<PgClock> clock, int perHourPerAddress,
                      int perHourInAll)
      : pool_(std::move(pool)), clock_(std::move(clock)), perAddress_(perHourPerAddress), inAll_(perHourInAll) {}
  // Thrown by `spend`: tooManyAccounts (the caller's network, or its wider
  // network, spent it) or tooManyAccountsInAll (others did), with the
  // seconds to wait; `why` names the budget for the log.
  class Refused : public platform::identity::IdentityError {
   public:
    Refused(platform::identity::IdentityErrorCode code, int64_t waitSeconds, std::string why)
        : IdentityError(code, std::to_string(waitSeconds)), why_(std::move(why)) {}
    const std::string& why() const { return why_; }

   private:
    std::string why_;
  };
  // Spends one of each of the address's networks and one of all (or of the
  // reserve); throws Refused when it may not, IdentityError(storage) when
  // the database is away.
  void spend(const std::string& address);
  // The networks an address's accounts are charged to, the narrowest first:
  // an IPv6 address's /64, /48 and /32; an IPv4 address, its /24 and /16.
  // Each has the budget of one network, so that the holder of a large
  // allocation is one spender however it rotates. None for "".
  static std::vector<std::string> networksOf(const std::string& address);

 private:
  std::shared_ptr<PgPool> pool_;
  std::shared_ptr<PgClock> clock_;
  int perAddress_, inAll_;
};

// What the gRPC port is told of a connection's sign-ins: an identity call
// under way on it, and the account a call's grant named.
struct SignInHooks {
  std::function<void(const std::string& peer, bool begun)> signingIn;
  std::function<void(const std::string& peer, const std::string& account, bool anonymous)> signedIn;
};

class IdentityGrpcService final : public platform::remote::wire::IdentityService::CallbackService {
 public:
  // Calls run on `calls`; `addressOf` names the caller's address of a
  // call's peer (gRPC's own words for it when null or empty).
  // `newAccounts`, when given, limits the sign-ups and anonymous sign-ins
  // (the identity service asks it for the other sign-ins that make one).
  IdentityGrpcService(std::shared_ptr<platform::identity::IdentityService> service, std::shared_ptr<CallPool> calls,
                      std::function<std::string(const std::string& peer)> addressOf = nullptr,
                      std::shared_ptr<PgNewAccountLimiter> newAccounts = nullptr, SignInHooks hooks = {})
      : service_(std::move(service)),
        calls_(std::move(calls)),
        addressOf_(std::move(addressOf)),
        newAccounts_(std::move(newAccounts)),
        hooks_(std::move(hooks)) {}
  grpc::ServerUnaryReactor* Call(grpc::CallbackServerContext* ctx, const platform::remote::wire::IdentityRequest* req,
                                 platform::remote::wire::IdentityResponse* resp) override;
  // The call's work, on the caller's thread; a null `ctx`: no caller address.
  grpc::Status call(const grpc::ServerContextBase* ctx, const platform::remote::wire::IdentityRequest* req,
                    platform::remote::wire::IdentityResponse* resp);

 private:
  std::shared_ptr<platform::identity::IdentityService> service_;
  std::shared_ptr<CallPool> calls_;
  std::function<std::string(const std::string& peer)> addressOf_;
  std::shared_ptr<PgNewAccountLimiter> newAccounts_;
  SignInHooks hooks_;
};

}  // namespace tavrine::server
