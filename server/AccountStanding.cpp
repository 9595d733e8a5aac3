#include "server/AccountStanding.h"

#include <vector>

namespace tavrine::server {

namespace {
constexpr auto kKept = std::chrono::seconds(60);
constexpr size_t kMostKept = 20'000;

// Texts are kind 4 in the index, flags kind 1, numbers kind 2; a text is
// matched by its indexed prefix and then whole.
constexpr const char* kShares = R"(
WITH mine AS (
  SELECT d.doc_id FROM document_fields f JOIN documents d ON d.path = f.path
  WHERE f.collection = 'users' AND f.field = 'firebaseUserId' AND NOT f.element AND f.kind = 4
    AND substring(f.txt from 1 for 1024) = substring($1::bytea from 1 for 1024) AND f.txt = $1 AND d.collection = 'users'),
live AS (
  SELECT u.path, u.txt AS user_id, o.txt AS org FROM document_fields u
  JOIN document_fields o ON o.path = u.path AND o.field = 'orgId' AND NOT o.element AND o.kind = 4
  WHERE u.collection = 'membership' AND u.field = 'userId' AND NOT u.element AND u.kind = 4
    AND NOT EXISTS (SELECT 1 FROM document_fields x WHERE x.path = u.path AND NOT x.element AND
                    ((x.field = 'isDeleted' AND x.kind = 1 AND x.num = 1) OR
                     (x.field = 'invitationStatus' AND x.kind = 2 AND x.num IN (42, 80)))))
SELECT EXISTS (
  SELECT 1 FROM live m
  JOIN live other ON other.org = m.org AND other.path <> m.path
  JOIN document_fields a ON a.collection = 'users' AND a.path = 'users/'::bytea || other.user_id
    AND a.field = 'firebaseUserId' AND NOT a.element AND a.kind = 4
  WHERE m.user_id IN (SELECT doc_id FROM mine) AND a.txt <> $1 AND a.txt <> ''::bytea))";
}  // namespace

bool AccountStanding::sharesAnOrganisation(const std::string& account) {
  const auto now = std::chrono::steady_clock::now();
  {
    platform::MutexLock lock(mu_);
    if (auto it = known_.find(account); it != known_.end() && now - it->second.at < kKept) return it->second.shares;
  }
  bool shares = true;
  try {
    auto c = pool_->acquire();
    shares = c->exec(kShares, {PgParam::bytes(account)}).boolean(0, 0);
  } catch (const PgError&) {
    return true;
  }
  platform::MutexLock lock(mu_);
  if (known_.size() >= kMostKept)
    for (auto it = known_.begin(); it != known_.end();) it = now - it->second.at >= kKept ? known_.erase(it) : std::next(it);
  if (known_.size() < kMostKept) known_[account] = {shares, now};
  return shares;
}

}  // namespace tavrine::server
