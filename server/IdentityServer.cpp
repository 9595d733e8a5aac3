#include "server/IdentityServer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/identity/IdentityError.h"
#include "platform/identity/internal/IdentityWire.h"
#include "server/Log.h"
#include "server/Networks.h"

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

template <class F>
auto PgIdentityStore::onConnection(F f) {
  if (lockedBy_.load() == std::this_thread::get_id()) return f(**locked_);
  auto c = pool_->acquire();
  return f(*c);
}

std::optional<std::string> PgIdentityStore::get(const std::string& key) {
  if (lockedBy_.load() == std::this_thread::get_id())
    return storage([&] {
      PgResult r = (*locked_)->exec("SELECT value FROM identity_records WHERE key = $1", {PgParam::bytes(key)});
      if (!r.rows()) return std::optional<std::string>();
      return std::optional<std::string>(std::string(r.bytes(0, 0)));
    });
  Read mine{key, std::nullopt};
  platform::MutexLock lock(readsMu_);
  queued_.push_back(&mine);
  while (!mine.done) {
    if (reading_ >= kReadsAtOnce || queued_.empty()) {
      readsCv_.wait(readsMu_);
      continue;
    }
    // Those asked before this read starts, whose answer is as of then or later.
    std::vector<Read*> taken;
    taken.swap(queued_);
    ++reading_;
    lock.unlock();
    std::vector<std::string> keys;
    for (const Read* r : taken) keys.push_back(r->key);
    bool failed = false;
    std::map<std::string, std::string, std::less<>> values;
    try {
      auto c = pool_->acquire();
      const PgResult r = c->exec("SELECT key, value FROM identity_records WHERE key = ANY($1::bytea[])",
                                 {PgParam::byteaArray(keys)});
      for (int i = 0; i < r.rows(); ++i) values.emplace(r.bytes(i, 0), r.bytes(i, 1));
    } catch (const PgError& e) {
      // Logged once for all who asked; a lost database is logged by the pool.
      if (!e.isConnectionLost()) logLine(std::string("identity store: ") + e.what());
      failed = true;
    }
    lock.lock();
    --reading_;
    for (Read* r : taken) {
      if (auto it = values.find(r->key); it != values.end()) r->value = it->second;
      r->failed = failed;
      r->done = true;
    }
    readsCv_.notifyAll();
  }
  lock.unlock();
  if (mine.failed) fail(IdentityErrorCode::storage);
  return mine.value;
}

void PgIdentityStore::write(const Batch& batch) {
  storage([&] {
    return onConnection([&](PgConnection& c) {
      // In one round trip: it runs under the identity lock, which every
      // sign-in of every replica waits for, and the database may be far away.
      std::vector<PgStatement> all{{"BEGIN", {}}};
      for (const auto& [key, value] : batch.ops()) {
        if (value)
          all.push_back({"INSERT INTO identity_records VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = "
                         "excluded.value",
                         {PgParam::bytes(key), PgParam::bytes(*value)}});
        else
          all.push_back({"DELETE FROM identity_records WHERE key = $1", {PgParam::bytes(key)}});
      }
      all.push_back({"COMMIT", {}});
      try {
        c.execAll(all);
      } catch (const PgError&) {
        // What failed left the transaction open: not so for the connection's next use.
        try {
          c.exec("ROLLBACK");
        } catch (const PgError&) {
        }
        throw;
      }
      return 0;
    });
  });
}

std::vector<std::string> PgIdentityStore::keysWithPrefix(const std::string& prefix) {
  return storage([&] {
    return onConnection([&](PgConnection& c) {
      // Keys are UTF-8, which never holds the byte 0xff.
      PgResult r = c.exec("SELECT key FROM identity_records WHERE key >= $1 AND key < $2 ORDER BY key",
                          {PgParam::bytes(prefix), PgParam::bytes(prefix + '\xff')});
      std::vector<std::string> keys;
      for (int i = 0; i < r.rows(); ++i) keys.emplace_back(r.bytes(i, 0));
      return keys;
    });
  });
}

void PgIdentityStore::lock() {
  storage([&] {
    PgPool::Lease c = pool_->acquire();
    c->exec("SELECT pg_advisory_lock($1)", {PgParam::integer(kIdentityLock)});
    locked_.emplace(std::move(c));
    lockedBy_ = std::this_thread::get_id();
    return 0;
  });
}

void PgIdentityStore::unlock() {
  if (!locked_) return;
  lockedBy_ = std::thread::id();
  try {
    (*locked_)->exec("SELECT pg_advisory_unlock($1)", {PgParam::integer(kIdentityLock)});
  } catch (const PgError&) {
    // A broken connection has let go of its lock already.
  }
  locked_.reset();
}

namespace {
// An attempt under way this long ago was cut short (a replica killed mid-check).
constexpr int64_t kStaleAttemptMs = 60'000;

int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

// The rows of `keys`, locked until the end of the transaction, handed to `f`
// as entries to change; written back after. Two round trips: the rows made
// where missing and locked, in the order of their names, in the first; the
// writes in the commit's (a sign-in waits for them, the database may be far).
template <class Entry, class F>
static void withEntries(PgPool& pool, const std::vector<std::string>& keys, int64_t nowMs, F f) {
  auto c = pool.acquire();
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::string sql = "INSERT INTO sign_in_limits (key, touched) VALUES ";
  std::vector<PgParam> params;
  for (size_t i = 0; i < sorted.size(); ++i) {
    sql += (i ? ", ($" : "($") + std::to_string(2 * i + 1) + ", $" + std::to_string(2 * i + 2) + ")";
    params.push_back(PgParam::text(sorted[i]));
    params.push_back(PgParam::integer(nowMs));
  }
  // A row there already is locked as it stands (its update a no-op).
  sql += " ON CONFLICT (key) DO UPDATE SET touched = sign_in_limits.touched RETURNING key, failures::bigint, "
         "under_way::bigint, blocked_until, last_failure, touched";
  std::optional<PgResult> r;
  PgTransaction tx(*c, PgStatement{sql, params}, &r);
  auto indexOf = [&](const std::string& k) {
    return size_t(std::lower_bound(sorted.begin(), sorted.end(), k) - sorted.begin());
  };
  std::vector<Entry> entries(sorted.size());
  for (int row = 0; row < r->rows(); ++row) {
    const size_t i = indexOf(std::string(r->bytes(row, 0)));
    if (i == sorted.size() || sorted[i] != r->bytes(row, 0)) continue;
    entries[i].failures = int(r->integer(row, 1));
    entries[i].underWay = int(r->integer(row, 2));
    entries[i].blockedUntilMs = r->integer(row, 3);
    entries[i].lastFailureMs = r->integer(row, 4);
    if (nowMs - r->integer(row, 5) > kStaleAttemptMs) entries[i].underWay = 0;
  }
  std::vector<Entry*> byKey;
  for (const auto& k : keys) byKey.push_back(&entries[indexOf(k)]);
  std::vector<bool> erase(sorted.size(), false);
  bool keep = f(byKey, [&](size_t i) { erase[indexOf(keys[i])] = true; });
  if (!keep) return;  // rolled back
  std::vector<PgStatement> last;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (erase[i]) {
      last.push_back({"DELETE FROM sign_in_limits WHERE key = $1", {PgParam::text(sorted[i])}});
      continue;
    }
    last.push_back(
        {"UPDATE sign_in_limits SET failures = $2, under_way = $3, blocked_until = $4, last_failure = $5, touched = $6 "
         "WHERE key = $1",
         {PgParam::text(sorted[i]), PgParam::integer(entries[i].failures), PgParam::integer(entries[i].underWay),
          PgParam::integer(entries[i].blockedUntilMs), PgParam::integer(entries[i].lastFailureMs),
          PgParam::integer(nowMs)}});
  }
  // Keys quiet for longer than the longest wait no longer matter.
  last.push_back({"DELETE FROM sign_in_limits WHERE under_way = 0 AND blocked_until <= $1 AND last_failure < $1 - $2 "
                  "AND touched < $1 - $2",
                  {PgParam::integer(nowMs), PgParam::integer(60 * 60'000)}});
  tx.commitAfter(std::move(last));
}

PgFailureLimiter::Attempt PgFailureLimiter::begin(const std::string& accountKey, const std::string& addressKey,
                                                  std::int64_t nowMs) {
  auto keys = keysOf(accountKey, addressKey);
  std::vector<std::string> names;
  for (const auto& k : keys) names.push_back(k.key);
  std::int64_t addressUntil = -1;
  std::vector<Attempt::Key> reserved;
  storage([&] {
    withEntries<Entry>(*pool_, names, nowMs, [&](std::vector<Entry*>& entries, auto) {
      reserved = keys;
      addressUntil = decide(entries, reserved, nowMs);  // throws: rolled back
      for (size_t i = 0; i < reserved.size(); ++i) entries[i]->underWay += 1;
      return true;
    });
    return 0;
  });
  return attemptOn(std::move(reserved), addressUntil);
}

void PgFailureLimiter::release(const std::vector<Attempt::Key>& keys, bool failed, bool succeeded,
                               std::int64_t nowMs) {
  std::vector<std::string> names;
  for (const auto& k : keys) names.push_back(k.key);
  // Called from destructors too: a database away now leaves the attempt to age out.
  try {
    withEntries<Entry>(*pool_, names, nowMs ? nowMs : clock_ ? clock_->nowMs() : wallClockMs(),
                       [&](std::vector<Entry*>& entries, auto erase) {
                         for (size_t i = 0; i < keys.size(); ++i) {
                           Entry& e = *entries[i];
                           e.underWay = std::max(0, e.underWay - 1);
                           if (failed) this->fail(e, keys[i].freeFailures, nowMs);
                           if (succeeded && keys[i].clearedOnSuccess) erase(i);
                         }
                         return true;
                       });
  } catch (const PgError& e) {
    if (!e.isConnectionLost()) logLine(std::string("sign-in limits: ") + e.what());
  }
}

void PgFailureLimiter::check(const std::string& key, std::int64_t nowMs) const {
  const std::int64_t blockedUntil = storage([&] {
    auto c = pool_->acquire();
    PgResult r = c->exec("SELECT blocked_until FROM sign_in_limits WHERE key = $1", {PgParam::text(key)});
    return r.rows() ? r.integer(0, 0) : std::int64_t(0);
  });
  if (nowMs < blockedUntil) refuse(blockedUntil, nowMs);
}

void PgFailureLimiter::recordFailure(const std::string& key, std::int64_t nowMs) {
  storage([&] {
    withEntries<Entry>(*pool_, {key}, nowMs, [&](std::vector<Entry*>& entries, auto) {
      this->fail(*entries[0], policy().freeFailures, nowMs);
      return true;
    });
    return 0;
  });
}

void PgFailureLimiter::recordSuccess(const std::string& key) {
  storage([&] {
    auto c = pool_->acquire();
    c->exec("DELETE FROM sign_in_limits WHERE key = $1", {PgParam::text(key)});
    return 0;
  });
}

std::vector<std::string> PgNewAccountLimiter::networksOf(const std::string& address) {
  if (address.empty()) return {};
  return {server::prefixOf(address, 64, 32), server::prefixOf(address, 48, 24), server::prefixOf(address, 32, 16)};
}

void PgNewAccountLimiter::spend(const std::string& address) {
  const int64_t nowMs = clock_ ? clock_->nowMs() : wallClockMs();
  const std::vector<std::string> networks = networksOf(address);
  // Locked in the order of their names, on every replica alike.
  struct Key {
    std::string name;
    int perHour;
    bool network;
  };
  std::vector<Key> keys = {{"all", inAll_, false}, {"reserve", inAll_, false}};
  std::vector<std::string> counted = networks;
  // An IPv4 /8 is counted too, and an IPv6 /24 and /16, for the reserve
  // alone: a caller takes from it only while light at every width, so one
  // rotating the /16s of a /8, or the /32s of a /24, does not drain it;
  // their own counts refuse nobody.
  if (!address.empty())
    for (const std::string& wide : {prefixOf(address, 24, 8), prefixOf(address, 16, 8)}) counted.push_back(wide);
  for (const auto& n : counted)
    if (std::none_of(keys.begin(), keys.end(), [&](const Key& k) { return k.name == "network:" + n; }))
      keys.push_back({"network:" + n, perAddress_, true});
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.name < b.name; });
  auto indexOf = [&](const std::string& name) {
    return size_t(std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == name; }) - keys.begin());
  };
  std::optional<Refused> refused;
  storage([&] {
    auto c = pool_->acquire();
    // Every row made where missing and locked, in the order of their names,
    // in the transaction's first round trip, and written in its commit's:
    // every sign-up of every replica waits for the rows of all, and the
    // database may be far away.
    std::string sql = "INSERT INTO new_account_limits VALUES ";
    std::vector<PgParam> params;
    for (size_t i = 0; i < keys.size(); ++i) {
      sql += (i ? ", ($" : "($") + std::to_string(3 * i + 1) + ", $" + std::to_string(3 * i + 2) + ", $" +
             std::to_string(3 * i + 3) + ")";
      params.push_back(PgParam::text(keys[i].name));
      params.push_back(PgParam::integer(int64_t(2) * keys[i].perHour * 1000));
      params.push_back(PgParam::integer(nowMs));
    }
    // A row there already is locked as it stands (its update a no-op).
    sql += " ON CONFLICT (key) DO UPDATE SET tokens = new_account_limits.tokens RETURNING key, tokens, touched";
    std::optional<PgResult> locked;
    PgTransaction tx(*c, PgStatement{sql, params}, &locked);
    // In thousandths of an account: what each bucket holds now.
    std::vector<int64_t> tokens(keys.size());
    for (int row = 0; row < locked->rows(); ++row) {
      const size_t i = indexOf(std::string(locked->bytes(row, 0)));
      if (i == keys.size()) continue;
      const int64_t full = int64_t(2) * keys[i].perHour * 1000;
      const double elapsed = double(std::max<int64_t>(0, nowMs - locked->integer(row, 2))) * (keys[i].perHour / 3'600.0);
      tokens[i] = std::min(full, int64_t(double(locked->integer(row, 1)) + elapsed));
    }
    // The seconds until the bucket holds one account.
    auto waitFor = [&](size_t i) {
      const double perMs = keys[i].perHour / 3'600.0;
      return std::max<int64_t>(1, int64_t(std::ceil(double(1000 - tokens[i]) / perMs / 1000 - 1e-6)));
    };
    // Every network of the caller's has a network's budget: the one to wait longest for refuses.
    std::optional<size_t> spent;
    for (const auto& n : networks)
      if (const size_t i = indexOf("network:" + n); tokens[i] < 1000 && (!spent || waitFor(i) > waitFor(*spent))) spent = i;
    if (spent) {
      refused.emplace(IdentityErrorCode::tooManyAccounts, waitFor(*spent),
                      "over \"newAccountsPerHourPerAddress\" (network " + keys[*spent].name.substr(8) + ")");
      return 0;  // rolled back: a refused attempt spends nothing
    }
    size_t budget = indexOf("all");
    if (tokens[budget] < 1000) {
      // Networks that made few lately (each of them) are not to wait for what others made.
      size_t most = keys.size();
      bool few = !networks.empty();
      for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].network) continue;
        const int64_t made = int64_t(2) * keys[i].perHour * 1000 - tokens[i];
        few = few && made * 10 < int64_t(perAddress_) * 1000;
        if (most == keys.size() || made >= int64_t(2) * keys[most].perHour * 1000 - tokens[most]) most = i;
      }
      if (!few) {
        refused.emplace(IdentityErrorCode::tooManyAccounts, waitFor(budget),
                        "over \"newAccountsPerHourInAll\", spent mostly from network " +
                            (most == keys.size() ? std::string("unknown") : keys[most].name.substr(8)));
        return 0;
      }
      const size_t reserve = indexOf("reserve");
      if (tokens[reserve] < 1000) {
        refused.emplace(IdentityErrorCode::tooManyAccountsInAll, std::min(waitFor(budget), waitFor(reserve)),
                        "over \"newAccountsPerHourInAll\" and its reserve for networks that made few accounts");
        return 0;
      }
      budget = reserve;
    }
    std::vector<PgStatement> last;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i != budget && !keys[i].network) continue;
      last.push_back({"UPDATE new_account_limits SET tokens = $2, touched = $3 WHERE key = $1",
                      {PgParam::text(keys[i].name), PgParam::integer(std::max<int64_t>(0, tokens[i] - 1000)),
                       PgParam::integer(nowMs)}});
    }
    // Networks whose buckets are whole again no longer matter.
    last.push_back({"DELETE FROM new_account_limits WHERE key NOT IN ('all', 'reserve') AND touched < $1",
                    {PgParam::integer(nowMs - 2 * 3'600'000)}});
    tx.commitAfter(std::move(last));
    return 0;
  });
  if (refused) throw *refused;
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

// The calls whose first argument is an ID token.
static bool presentsIdToken(const std::string& op) {
  static const std::set<std::string> ops = {"verifyIdToken",     "lookup",         "reauthenticate",
                                            "linkCredential",    "unlinkProvider", "updateDisplayName",
                                            "updatePassword",    "sendEmailVerification",
                                            "sendVerifyBeforeUpdateEmail", "deleteAccount"};
  return ops.count(op) > 0;
}

grpc::ServerUnaryReactor* IdentityGrpcService::Call(grpc::CallbackServerContext* ctx, const rwire::IdentityRequest* req,
                                                    rwire::IdentityResponse* resp) {
  // Under way from its arrival (a sign-in waiting for its turn counts) to
  // its answer, or to its end unrun.
  struct UnderWay {
    UnderWay(std::function<void(const std::string&, bool)> h, std::string p) : hook(std::move(h)), peer(std::move(p)) {
      hook(peer, true);
    }
    ~UnderWay() { hook(peer, false); }
    UnderWay(const UnderWay&) = delete;
    UnderWay& operator=(const UnderWay&) = delete;
    std::function<void(const std::string&, bool)> hook;
    std::string peer;
  };
  std::shared_ptr<UnderWay> underWay;
  if (hooks_.signingIn) underWay = std::make_shared<UnderWay>(hooks_.signingIn, ctx->peer());
  return calls_->run(ctx, [this, ctx, req, resp, underWay] { return call(ctx, req, resp); });
}

grpc::Status IdentityGrpcService::call(const grpc::ServerContextBase* ctx, const rwire::IdentityRequest* req,
                                       rwire::IdentityResponse* resp) {
  auto arg = [&](int i) -> const std::string& {
    static const std::string none;
    return i < req->args_size() ? req->args(i) : none;
  };
  const std::string& op = req->operation();
  IdentityService& s = *service_;
  Credential credential;
  const bool signIn = op == "signInWithCredential" || op == "reauthenticate" || op == "signInAnonymously";
  // One line per sign-in: who (the address, the provider or the new
  // account), from where, and how it ended; never the password or a code.
  auto logSignIn = [&](const std::string& outcome, const std::string& uid = {}) {
    if (!signIn) return;
    std::string who = op == "signInAnonymously"                      ? std::string("anonymous")
                      : credential.kind == Credential::Kind::password ? "address " + credential.email
                      : credential.kind == Credential::Kind::phone    ? std::string("phone code")
                                                                      : "provider " + credential.providerId;
    logLine("sign-in (" + op + "): " + who + (uid.empty() ? "" : " (account " + uid + ")") + " from " +
            (credential.callerAddress.empty() ? std::string("unknown") : credential.callerAddress) + ": " + outcome);
  };
  // One line per change of an account: sign-ups, passwords, deletions.
  const bool accountChange =
      op == "createAccount" || op == "updatePassword" || op == "confirmPasswordReset" || op == "deleteAccount";
  auto logChange = [&](const std::string& outcome) {
    if (!accountChange) return;
    logLine(op + ": " + outcome + " from " +
            (credential.callerAddress.empty() ? std::string("unknown") : credential.callerAddress));
  };
  auto throttledAccounts = [](const IdentityError& e) {
    const auto* refused = dynamic_cast<const PgNewAccountLimiter::Refused*>(&e);
    return "refused: " + (refused ? refused->why() : std::string(e.what()));
  };
  const auto throttled = [](const IdentityError& e) {
    return e.code() == IdentityErrorCode::tooManyAccounts || e.code() == IdentityErrorCode::tooManyAccountsInAll;
  };
  try {
    credential = fromWire(req->credential());
    if (ctx) {
      const std::string peer = ctx->peer();
      std::string address = addressOf_ ? addressOf_(peer) : std::string();
      credential.callerAddress = address.empty() ? callerAddressOf(peer) : address;
    }
    auto grant = [&](const TokenGrant& g) {
      toWire(g, resp->mutable_grant());
      // The connection carried a sign-in: it holds its place as a signed-in program's.
      if (ctx && hooks_.signedIn && !g.account.uid.empty()) hooks_.signedIn(ctx->peer(), g.account.uid, g.account.isAnonymous);
    };
    auto account = [&](const AccountInfo& a) { toWire(a, resp->mutable_account()); };
    // A call presenting an ID token holds its connection's place as the
    // token's account's, as a call signed in with one does: whoever holds a
    // valid token is that account's. Told only once the token is checked,
    // so a bad or ended one claims nothing.
    std::optional<AccountInfo> presented;
    if (presentsIdToken(op)) {
      try {
        presented = s.lookup(arg(0));
      } catch (const IdentityError&) {
        // The call itself answers why.
      }
      if (presented && ctx && hooks_.signedIn) hooks_.signedIn(ctx->peer(), presented->uid, presented->isAnonymous);
    }
    auto signedIn = [&](const TokenGrant& g) {
      grant(g);
      logSignIn("signed in", g.account.uid);
    };
    // A sign-up or an anonymous sign-in spends the caller network's budget and
    // that of all first; a phone or provider sign-in spends them in the
    // service, and only when it makes an account.
    if (newAccounts_ && (op == "signInAnonymously" || op == "createAccount")) newAccounts_->spend(credential.callerAddress);
    if (op == "signInAnonymously") signedIn(s.signInAnonymously());
    else if (op == "createAccount") {
      TokenGrant g = s.createAccount(arg(0), arg(1));
      grant(g);
      logChange("account " + g.account.uid + " (address " + g.account.email.value_or("") + ")");
    }
    else if (op == "signInWithCredential") signedIn(s.signInWithCredential(credential));
    else if (op == "sendPhoneVerificationCode") resp->set_text(s.sendPhoneVerificationCode(arg(0)));
    else if (op == "refresh") grant(s.refresh(arg(0)));
    else if (op == "revokeRefreshToken") s.revokeRefreshToken(arg(0));
    else if (op == "verifyIdToken") toWire(s.verifyIdToken(arg(0)), resp->mutable_claims());
    else if (op == "lookup") account(presented ? *presented : s.lookup(arg(0)));
    else if (op == "reauthenticate") signedIn(s.reauthenticate(arg(0), credential));
    else if (op == "linkCredential") grant(s.linkCredential(arg(0), credential));
    else if (op == "unlinkProvider") account(s.unlinkProvider(arg(0), arg(1)));
    else if (op == "updateDisplayName") account(s.updateDisplayName(arg(0), arg(1)));
    else if (op == "updatePassword") {
      TokenGrant g = s.updatePassword(arg(0), arg(1));
      grant(g);
      logChange("account " + g.account.uid);
    }
    else if (op == "sendEmailVerification") s.sendEmailVerification(arg(0));
    else if (op == "sendVerifyBeforeUpdateEmail") s.sendVerifyBeforeUpdateEmail(arg(0), arg(1));
    else if (op == "deleteAccount") {
      const std::string uid = s.verifyIdToken(arg(0)).uid;
      s.deleteAccount(arg(0));
      logChange("account " + uid);
    }
    else if (op == "sendPasswordReset") s.sendPasswordReset(arg(0));
    else if (op == "confirmPasswordReset") {
      s.confirmPasswordReset(arg(0), arg(1));
      logChange("by a reset code");
    }
    else if (op == "applyActionCode") {
      ActionCodeResult a = s.applyActionCode(arg(0));
      resp->mutable_action()->set_operation(int(a.operation));
      resp->mutable_action()->set_email(a.email);
    } else {
      return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no such operation");
    }
    return grpc::Status::OK;
  } catch (const IdentityError& e) {
    logSignIn(e.code() == IdentityErrorCode::tooManyRequests ? "throttled (too many failed attempts)"
              : throttled(e)                                ? throttledAccounts(e)
                                                            : std::string("refused: ") + e.what());
    logChange(throttled(e) ? throttledAccounts(e) : std::string("refused: ") + e.what());
    // The database away is no answer about the account: the client tries again.
    if (e.code() == IdentityErrorCode::storage || e.code() == IdentityErrorCode::network)
      return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server cannot reach its database; try again");
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, errorText(e));
  }
}

}  // namespace tavrine::server
