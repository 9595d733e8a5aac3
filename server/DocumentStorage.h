#pragma once
// The document database in PostgreSQL: commits (one transaction per batch,
// applied once per client and batch id), reads, and queries whose filters
// PostgreSQL answers from the index of document fields.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/AccessRules.h"
#include "server/Pg.h"

namespace platform::docdb::wire {
class GetRequest;
class GetResponse;
class StructuredQuery;
class QueryResponse;
}  // namespace platform::docdb::wire
namespace platform::docdb::internal {
struct QueryPlan;
}

namespace tavrine::server {

// A gRPC status in plain terms, so this header needs no gRPC.
struct Outcome {
  int code = 0;  // grpc::StatusCode
  std::string message;
  std::string response;  // a serialised CommitResponse, when applied
  bool ok() const { return code == 0; }
};

// A database error as the client sees it: a lost connection UNAVAILABLE (the
// client tries again), anything else a plain message; the database's own
// text goes to the log, with `during` (what the server was doing).
Outcome databaseFailure(const PgError& e, std::string_view during);

class DocumentStorage {
 public:
  // Commit times are `clock`'s (none: one of its own on `pool`).
  DocumentStorage(std::shared_ptr<PgPool> pool, std::shared_ptr<const AccessRules> rules,
                  std::shared_ptr<PgClock> clock = nullptr);

  // One batch: a serialised CommitRequest as the client stores it.
  Outcome commit(const Caller& caller, std::string_view record);
  Outcome get(const Caller& caller, const platform::docdb::wire::GetRequest& request,
              platform::docdb::wire::GetResponse* response);
  Outcome query(const Caller& caller, const platform::docdb::wire::StructuredQuery& request,
                platform::docdb::wire::QueryResponse* response);
  // Whether the caller may read each of these stored documents (serialised
  // wire Documents), checked together; throws PgError when the rules cannot
  // be checked now.
  std::vector<bool> mayRead(const Caller& caller,
                            const std::vector<std::pair<ResourcePath, std::string_view>>& documents);
  // The rules' answer for an object of the file store: ok, permission
  // denied, or a database failure.
  Outcome checkFile(const Caller& caller, const std::string& objectPath, bool write);

  // The read rules for many callers of the same stored documents (a change
  // for every watch stream): the documents decoded once, what the rules
  // look up read once for all of them.
  class ReadChecks {
   public:
    ReadChecks(DocumentStorage& storage, const std::vector<std::pair<ResourcePath, std::string_view>>& documents);
    ~ReadChecks();
    // Reads ahead what the checks of these callers will look up, in a few
    // reads for all; throws PgError.
    void readAhead(const std::vector<Caller>& callers);
    // Whether the caller may read each document; throws PgError when the
    // rules cannot be checked now.
    std::vector<bool> mayRead(const Caller& caller);

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
  };

  const AccessRules& rules() const { return *rules_; }
  PgPool& pool() { return *pool_; }

 private:
  Outcome commitOnce(const Caller& caller, std::string_view record);
  Outcome queryPage(const Caller& caller, const platform::docdb::internal::QueryPlan& plan, const std::string& sql,
                    std::vector<PgParam> params, std::optional<std::string> from, bool inclusive, PgConnection& c,
                    platform::docdb::wire::QueryResponse* response);

  std::shared_ptr<PgPool> pool_;
  std::shared_ptr<const AccessRules> rules_;
  std::shared_ptr<PgClock> clock_;
};

}  // namespace tavrine::server
