#pragma once
// What an account stands to lose when a full port makes room: whether it
// belongs to an organisation another account shares (a team's member
// invited, or inviting), read from the documents' index, kept a minute.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "server/Pg.h"
#include "platform/sync/Mutex.h"

namespace tavrine::server {

class AccountStanding {
 public:
  explicit AccountStanding(std::shared_ptr<PgPool> pool) : pool_(std::move(pool)) {}
  // Whether one of the account's live memberships (neither deleted, nor a
  // pending or declined invitation) is of an organisation in which another
  // account holds one too. True when it cannot be read now: the database
  // away costs nobody their place.
  bool sharesAnOrganisation(const std::string& account);

 private:
  std::shared_ptr<PgPool> pool_;
  platform::Mutex mu_;
  struct Known {
    bool shares = false;
    std::chrono::steady_clock::time_point at;
  };
  std::map<std::string, Known> known_ GUARDED_BY(mu_);
};

}  // namespace tavrine::server
