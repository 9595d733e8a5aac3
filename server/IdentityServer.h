#pragma once
// The identity service on the server: the embedded service's logic on a
// table of the database (so every replica sees every account, and
// multi-key updates are one at a time across replicas), served over the
// team server's wire.

#include <memory>

#include "platform/identity/FailureLimiter.h"
#include "platform/identity/IdentityService.h"
#include "platform/identity/IdentityStore.h"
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
  std::shared_ptr<PgPool> pool_;
  std::optional<PgPool::Lease> locked_;  // the connection holding the advisory lock
};

// The failure counts of sign-in attempts in the database, so that every
// replica counts every guess and a restart forgets none; rows are locked
// while an attempt is counted.
class PgFailureLimiter final : public platform::identity::FailureLimiter {
 public:
  PgFailureLimiter(std::shared_ptr<PgPool> pool, Policy policy) : FailureLimiter(policy), pool_(std::move(pool)) {}
  Attempt begin(const std::string& accountKey, const std::string& addressKey, std::int64_t nowMs) override;
  void check(const std::string& key, std::int64_t nowMs) const override;
  void recordFailure(const std::string& key, std::int64_t nowMs) override;
  void recordSuccess(const std::string& key) override;

 protected:
  void release(const Attempt::Key& key, bool failed, bool succeeded, std::int64_t nowMs) override;

 private:
  std::shared_ptr<PgPool> pool_;
};

class IdentityGrpcService final : public platform::remote::wire::IdentityService::Service {
 public:
  explicit IdentityGrpcService(std::shared_ptr<platform::identity::IdentityService> service)
      : service_(std::move(service)) {}
  grpc::Status Call(grpc::ServerContext* ctx, const platform::remote::wire::IdentityRequest* req,
                    platform::remote::wire::IdentityResponse* resp) override;

 private:
  std::shared_ptr<platform::identity::IdentityService> service_;
};

}  // namespace tavrine::server
