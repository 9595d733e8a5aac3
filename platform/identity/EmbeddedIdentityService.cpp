/*
 * Keeps accounts, sessions and one-time codes as JSON records in a key-value store and answers
 * sign-ins with a signed ID token and a refresh token. The service's methods work through Impl:
 * they check what the caller presents, gather the changes in one Batch and write it with StoreLock
 * held, an anonymous sign-in excepted. Password hashing runs outside the lock, so what was checked
 * before it is checked again after. Tokens carry the account's generation, and raising it ends
 * them all. The free functions at the end work directly on the local store's folder.
 */
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include "platform/identity/EmbeddedIdentityService.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string_view>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/KeyValueStore.h"
#include "platform/fs/Folders.h"
#include "platform/identity/IdentityError.h"
#include "platform/json/ParseJson.h"
#include "platform/sync/Mutex.h"

namespace platform::identity {

namespace {

// The kind the accounts' store names itself by.
constexpr const char* kAccountsKind = "accounts";

// A record of the accounts' store in words, as a repair names it: never by
// the digest of a token or a code its key holds.
std::string accountRecordWords(std::string_view key) {
  // Gives the key's text after its prefix, cut to 80 characters, with bytes outside printable
  // ASCII shown as '?'. With toSlash it stops at the next slash: ru/u1/9f gives u1, which keeps
  // the digest out of the words, and f/x/77 gives x without the subject.
  auto part = [&](std::string_view prefix, bool toSlash = false) {
    std::string_view rest = key.substr(prefix.size());
    if (toSlash) rest = rest.substr(0, rest.find('/'));
    std::string out;
    for (char c : rest.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
  };
  if (key.starts_with("a/")) return "the account " + part("a/");
  if (key.starts_with("e/")) return "the account of the address " + part("e/");
  if (key.starts_with("p/")) return "the account of the phone number " + part("p/");
  if (key.starts_with("f/")) return "a sign-in with " + part("f/", true);
  // The prefixes ru/ and r/ differ in their second character, so neither test catches the other's
  // keys. An r/ key holds nothing but a digest, hence the words without a uid.
  if (key.starts_with("ru/")) return "a session of the account " + part("ru/", true);
  if (key.starts_with("r/")) return "a session of an account";
  if (key.starts_with("c/")) return "a code e-mailed to an account";
  if (key.starts_with("v/")) return "a code texted to a phone";
  if (key.starts_with("m/")) return "the key that signs the accounts' sign-ins";
  return "a record of the accounts";
}
// Registers the wording during static initialisation; the comma expression gives the constant a
// value to hold. The kind has to be the one the store is opened with.
[[maybe_unused]] const bool kAccountWordsSet = (docdb::setRecordWords(kAccountsKind, accountRecordWords), true);

using nlohmann::json;

// Keys of the store:
//   a/<uid>                  account
//   e/<e-mail>, p/<number>   the account of an address or number
//   f/<provider>/<subject>   the account of a federated identity
//   r/<digest>               refresh token; ru/<uid>/<digest> indexes them
//   c/<digest>               e-mailed action code
//   v/<verification id>      phone code waiting to be proved
//   m/signingKey             the Ed25519 secret key of the ID tokens
constexpr const char* kIssuer = "tavrine-identity";
// The failures count in a code's record goes 1, 2, 3, 4; the fifth wrong try deletes the record. A
// sixth try then finds no such verification id, even with the right digits.
constexpr int kPhoneCodeAttempts = 5;
// How far the clocks of services sharing a signing key may disagree on a token.
constexpr std::int64_t kMaxClockSkewMs = 60'000;

// One account as stored under a/<uid>. In `providers` an entry's uid is the address for a
// password, the number for a phone and the provider's subject for a federated identity; the index
// keys p/ and f/ are rebuilt from it when a provider is unlinked or the account deleted, so it
// must stay equal to what was indexed.
struct Account {
  std::string uid;
  bool anonymous = false;
  std::optional<std::string> email;
  bool emailVerified = false;
  std::optional<std::string> phone;
  std::optional<std::string> displayName;
  std::optional<std::string> passwordHash;
  std::vector<ProviderInfo> providers;
  std::int64_t createdAtMs = 0;
  std::int64_t lastSignInAtMs = 0;
  std::int64_t generation = 0;  // raised when every session of the account ends

  // The pointer leads into `providers` and is good only until that vector changes; null when the
  // account has no such provider.
  const ProviderInfo* provider(const std::string& id) const {
    for (const auto& p : providers) {
      if (p.providerId == id) return &p;
    }
    return nullptr;
  }
  void removeProvider(const std::string& id) {
    std::erase_if(providers, [&](const ProviderInfo& p) { return p.providerId == id; });
  }
};

// An empty optional leaves its key out, and getOptional reads a missing key as empty, so a value
// survives the round trip without storing nulls.
template <class T>
void putOptional(json& j, const char* key, const std::optional<T>& value) {
  if (value) j[key] = *value;
}
template <class T>
std::optional<T> getOptional(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

json toJson(const ProviderInfo& p) {
  json j = {{"providerId", p.providerId}, {"uid", p.uid}};
  putOptional(j, "displayName", p.displayName);
  putOptional(j, "email", p.email);
  putOptional(j, "phoneNumber", p.phoneNumber);
  return j;
}

ProviderInfo providerFromJson(const json& j) {
  // Filled by position: the last three fields are all optional strings, so a swapped pair would
  // still compile. A missing providerId or uid makes at() throw, which decodeAccount turns into a
  // storage failure.
  return {j.at("providerId").get<std::string>(), j.at("uid").get<std::string>(),
          getOptional<std::string>(j, "displayName"), getOptional<std::string>(j, "email"),
          getOptional<std::string>(j, "phoneNumber")};
}

// An update rewrites the whole record from an Account. A new field must therefore be added here
// and in decodeAccount together, or the next change of any kind to the account drops it.
std::string encode(const Account& a) {
  json j = {{"uid", a.uid},
            {"anonymous", a.anonymous},
            {"emailVerified", a.emailVerified},
            {"createdAtMs", a.createdAtMs},
            {"lastSignInAtMs", a.lastSignInAtMs},
            {"generation", a.generation},
            {"providers", json::array()}};
  putOptional(j, "email", a.email);
  putOptional(j, "phone", a.phone);
  putOptional(j, "displayName", a.displayName);
  putOptional(j, "passwordHash", a.passwordHash);
  for (const auto& p : a.providers) j["providers"].push_back(toJson(p));
  return j.dump();
}

// A stored record; a damaged one is a storage failure, not a crash.
json parseRecord(const std::string& text) {
  json j = platform::parseJsonOrDiscarded(text);
  if (!j.is_object()) fail(IdentityErrorCode::storage);
  return j;
}

Account decodeAccount(const std::string& text) {
  const json j = parseRecord(text);
  Account a;
  // The uid is the one plain field a record cannot do without. The flags, times and generation
  // fall back to false or 0 when their key is absent, so a record written without one of them
  // still loads.
  a.uid = j.value("uid", "");
  if (a.uid.empty()) fail(IdentityErrorCode::storage);
  a.anonymous = j.value("anonymous", false);
  a.emailVerified = j.value("emailVerified", false);
  a.createdAtMs = j.value("createdAtMs", std::int64_t{0});
  a.lastSignInAtMs = j.value("lastSignInAtMs", std::int64_t{0});
  a.generation = j.value("generation", std::int64_t{0});
  a.email = getOptional<std::string>(j, "email");
  a.phone = getOptional<std::string>(j, "phone");
  a.displayName = getOptional<std::string>(j, "displayName");
  a.passwordHash = getOptional<std::string>(j, "passwordHash");
  // A malformed entry in the list is reported as a storage failure like other damage, rather than
  // letting the JSON library's exception out.
  try {
    for (const auto& p : j.value("providers", json::array())) a.providers.push_back(providerFromJson(p));
  } catch (const json::exception&) {
    fail(IdentityErrorCode::storage);
  }
  return a;
}

// The view of an account that callers get: the password hash and the generation are left out. It
// is filled by position, and `anonymous` and `emailVerified` are neighbouring bools, so their
// order needs care.
AccountInfo infoOf(const Account& a) {
  return {a.uid, a.anonymous, a.emailVerified, a.email, a.phone, a.displayName, a.providers, a.createdAtMs,
          a.lastSignInAtMs};
}

// Names a provider for the providerUnavailable error; an id not listed here is shown as it is.
std::string providerDisplayName(const std::string& providerId) {
  if (providerId == provider_id::google) return "Google";
  if (providerId == provider_id::apple) return "Apple";
  if (providerId == provider_id::github) return "GitHub";
  if (providerId == provider_id::microsoft) return "Microsoft";
  return providerId;
}

void checkPasswordStrength(const std::string& password) {
  // Counts bytes, not characters: three letters of two bytes each pass as 6.
  if (password.size() < 6) fail(IdentityErrorCode::weakPassword);
}

// Draws 28 characters from 62, about 166 bits, so no lookup for a clash is made. The alphabet has
// no slash, which keeps ru/<uid>/<digest> unambiguous.
std::string newUid() {
  return crypto::randomString(28, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

std::int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string foldedEmail(const std::string& email) {
  std::string out;
  const auto begin = email.find_first_not_of(" \t\r\n");
  const auto end = email.find_last_not_of(" \t\r\n");
  if (begin != std::string::npos) out = email.substr(begin, end - begin + 1);
  bool ascii = true;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass for
    // ASCII.
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  // Plain ASCII is already folded by the loop. Text over 1024 bytes skips the Unicode work and
  // comes back merely lower-cased; normalizedEmail refuses it anyway, since it takes at most 254
  // bytes.
  if (ascii || out.size() > 1024) return out;
  // Look-alikes (fullwidth letters, ligatures, other cases) fold to one
  // address, so none passes for another account's.
  UErrorCode status = U_ZERO_ERROR;
  // The instance belongs to ICU and must not be deleted. When ICU reports a failure, here or in
  // normalize, the lower-cased text is returned instead of an error.
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (U_FAILURE(status)) return out;
  icu::UnicodeString folded = fold->normalize(icu::UnicodeString::fromUTF8(out), status);
  if (U_FAILURE(status)) return out;
  out.clear();
  folded.toUTF8String(out);
  return out;
}

std::string normalizedEmail(const std::string& email) {
  std::string out = foldedEmail(email);
  const auto at = out.find('@');
  const bool valid = out.size() <= 254 && at != std::string::npos && at > 0 && out.find('@', at + 1) == std::string::npos &&
                     out.find_first_of(" \t\r\n/\\") == std::string::npos && out.find('.', at + 2) != std::string::npos &&
                     out.back() != '.';
  if (!valid) fail(IdentityErrorCode::invalidEmail);
  return out;
}

std::string normalizedPhoneNumber(const std::string& phoneNumber) {
  std::string out;
  for (char c : phoneNumber) {
    // Drops the usual separators wherever they stand, so two ways of writing a number give one p/
    // key. "+1 (555) 010-0199" becomes "+15550100199" with 11 digits.
    if (c == ' ' || c == '-' || c == '.' || c == '(' || c == ')') continue;
    out += c;
  }
  std::size_t digits = 0;
  // Starts at 1 to leave the '+' to the test below; a second '+' or a letter further on is refused
  // here.
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i] < '0' || out[i] > '9') fail(IdentityErrorCode::invalidPhoneNumber);
    ++digits;
  }
  // The number must be in international form: a '+', then 7 to 15 digits that do not begin with 0.
  // A lone '+' fails on its digit count before out[1] is looked at.
  if (out.empty() || out[0] != '+' || digits < 7 || digits > 15 || out[1] == '0') {
    fail(IdentityErrorCode::invalidPhoneNumber);
  }
  return out;
}

// The store on this machine, opened as the program's document stores are
// (checked, repaired with a copy kept; never started afresh over its files).
class LocalIdentityStore final : public IdentityStore {
 public:
  // A failure to open is logged with its cause, while the caller gets the general storage error;
  // the same split is kept by answered().
  explicit LocalIdentityStore(const std::filesystem::path& folder) {
    try {
      store_ = docdb::KeyValueStore::open(folder, kAccountsKind);
    } catch (const docdb::DocdbError& e) {
      std::cerr << "identity: " << e.what() << "\n";
      fail(IdentityErrorCode::storage);
    }
  }
  std::optional<std::string> get(const std::string& key) override {
    return answered([&] { return store_->get(key); });
  }
  void write(const Batch& batch) override {
    answered([&] {
      store_->write(batch.ops());
      return 0;
    });
  }
  std::vector<std::string> keysWithPrefix(const std::string& prefix) override {
    return answered([&] { return store_->keysWithPrefix(prefix); });
  }

 private:
  // Runs one store call and turns a DocdbError into IdentityErrorCode::storage, so that users of
  // IdentityStore need to know one kind of error. Other exceptions pass through unchanged.
  template <class F>
  auto answered(F&& f) -> decltype(f()) {
    try {
      return f();
    } catch (const docdb::DocdbError& e) {
      std::cerr << "identity: " << e.what() << "\n";
      fail(IdentityErrorCode::storage);
    }
  }
  std::shared_ptr<docdb::KeyValueStore> store_;
};

// This process's threads, then (through the store) other replicas'. When
// the store's lock fails (its database is away), the mutex is let go too, so
// that the next call tries again rather than waiting for ever.
class LOCKABLE StoreLock {
 public:
  explicit StoreLock(IdentityStore& store) : store_(store) {}
  // The analysis sees this lock, not the mutex inside it, held between the two.
  void lock() EXCLUSIVE_LOCK_FUNCTION() NO_THREAD_SAFETY_ANALYSIS {
    // The mutex comes first, so of this process's threads one at a time asks for the store's lock.
    // unlock() goes the other way round, letting the store go before the next thread here can ask
    // for it.
    mutex_.lock();
    try {
      store_.lock();
    } catch (...) {
      mutex_.unlock();
      throw;
    }
  }
  void unlock() UNLOCK_FUNCTION() NO_THREAD_SAFETY_ANALYSIS {
    try {
      store_.unlock();
    } catch (...) {
      mutex_.unlock();
      throw;
    }
    mutex_.unlock();
  }

 private:
  // A reference, so the store must outlive the lock; in Impl, `db` is declared before `mutex` for
  // this.
  IdentityStore& store_;
  Mutex mutex_;
};

// Holds a StoreLock for a scope. Methods that need the lock twice put the first in a block of its
// own, so that it is released before the hashing between the two.
class SCOPED_LOCKABLE StoreLocked {
 public:
  explicit StoreLocked(StoreLock& lock) EXCLUSIVE_LOCK_FUNCTION(lock) : lock_(lock) { lock_.lock(); }
  ~StoreLocked() UNLOCK_FUNCTION() { lock_.unlock(); }
  StoreLocked(const StoreLocked&) = delete;
  StoreLocked& operator=(const StoreLocked&) = delete;

 private:
  StoreLock& lock_;
};

// The options with their defaults filled in, and the account folder made.
EmbeddedIdentityOptions completed(EmbeddedIdentityOptions options) {
  // The folder has to be settled first, since the default outbox lies beneath it. Options the
  // caller did set are left alone, and the folder is made even when another store was given.
  if (options.folder.empty()) options.folder = fs::dataDir() / "identity";
  if (!options.clockMs) options.clockMs = systemNowMs;
  if (!options.outbox) options.outbox = std::make_shared<FolderMessageOutbox>(options.folder / "outbox");
  fs::ensureDir(options.folder);
  return options;
}

// The store's writes, and the reads whose answers they depend on, are made
// with `mutex` held; a read whose answer is read again under it, or stands
// alone (a token check, a sign-in's account before its hash), is not.
struct EmbeddedIdentityService::Impl {
  // Members are initialised in the order they are declared: `db` and `limiter` read the completed
  // options, and `mutex` binds to *db. Moving one up would make it read something not yet built.
  EmbeddedIdentityOptions options;
  std::shared_ptr<IdentityStore> db;
  std::optional<TokenSigner> signer;
  std::shared_ptr<FailureLimiter> limiter;
  std::once_flag unknownHashOnce;
  std::string unknownHash;
  StoreLock mutex;

  explicit Impl(EmbeddedIdentityOptions o)
      : options(completed(std::move(o))),
        db(options.store ? options.store : std::make_shared<LocalIdentityStore>(options.folder / "accounts")),
        limiter(options.limiter ? options.limiter : std::make_shared<FailureLimiter>(options.limits)),
        mutex(*db) {
    // A key given in the options is used as it is: the store's own key is neither read nor
    // written.
    if (options.signingKey) {
      signer.emplace(*options.signingKey);
      return;
    }
    // Reading the key and making one when it is missing happen under one lock, so that two
    // processes starting on a new shared store end with the same key. Had each made its own,
    // neither would accept the other's tokens.
    StoreLocked lock(mutex);
    if (auto key = get("m/signingKey")) {
      signer.emplace(*key);
    } else {
      signer.emplace();
      IdentityStore::Batch batch;
      batch.Put("m/signingKey", signer->secretKey());
      write(batch);
    }
  }

  std::int64_t now() const { return options.clockMs(); }

  std::optional<std::string> get(const std::string& key) const { return db->get(key); }

  void write(IdentityStore::Batch& batch) EXCLUSIVE_LOCKS_REQUIRED(mutex) { db->write(batch); }

  std::optional<Account> account(const std::string& uid) const {
    // Empty means there is no such account; a record that is there but damaged throws instead, so
    // damage is not mistaken for absence.
    auto text = get("a/" + uid);
    if (!text) return std::nullopt;
    return decodeAccount(*text);
  }

  // The account of a typed address: one made with exactly its spelling
  // before addresses were folded (only lower-cased), else the folded one's.
  std::optional<Account> accountByEmail(const std::string& typed, const std::string& folded) const {
    std::string before;
    const auto begin = typed.find_first_not_of(" \t\r\n");
    if (begin != std::string::npos) before = typed.substr(begin, typed.find_last_not_of(" \t\r\n") - begin + 1);
    for (char& c : before)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Tried first only when the two spellings differ, which for an ASCII address they do not, so
    // the common case costs one index read.
    if (before != folded)
      if (auto a = accountAt("e/" + before)) return a;
    return accountAt("e/" + folded);
  }

  // Follows an index key (e/, p/ or f/) to its account. An index entry whose account record is
  // gone counts as no account, the state accountsLostByRepair looks for.
  std::optional<Account> accountAt(const std::string& indexKey) const {
    auto uid = get(indexKey);
    return uid ? account(*uid) : std::nullopt;
  }

  static void put(IdentityStore::Batch& batch, const Account& a) { batch.Put("a/" + a.uid, encode(a)); }

  // ID tokens carry seconds, as the compact token form has it.
  void idToken(TokenGrant& grant, const Account& a, std::int64_t authTimeMs, const std::string& provider) {
    // Division cuts to whole seconds, and the grant repeats the cut values, so that it tells the
    // client what the token says. With the clock at 10900 ms and a lifetime of 3600000 ms the
    // token has iat 10 and exp 3610, and the grant 10000 and 3610000.
    const std::int64_t issued = now() / 1000;
    const std::int64_t expires = (now() + options.idTokenLifetimeMs) / 1000;
    const json payload = {{"iss", kIssuer},         {"sub", a.uid},           {"iat", issued}, {"exp", expires},
                          {"auth_time", authTimeMs / 1000}, {"provider", provider}, {"gen", a.generation}};
    grant.idToken = signer->sign(payload.dump());
    grant.idTokenIssuedAtMs = issued * 1000;
    grant.idTokenExpiresAtMs = expires * 1000;
  }

  // `previous`: the digest of the token this one replaces.
  std::string newRefreshToken(IdentityStore::Batch& batch, const Account& a, std::int64_t authTimeMs,
                              const std::string& provider, const std::string& previous = {}) {
    // The token itself is returned and not stored: the record is keyed by its digest, so the
    // store's contents do not give a usable token.
    const std::string token = randomToken();
    const std::string digest = secretDigest(token);
    json record = {{"uid", a.uid},           {"authTimeMs", authTimeMs}, {"provider", provider},
                   {"gen", a.generation},    {"issuedAtMs", now()}};
    if (!previous.empty()) record["previous"] = previous;
    batch.Put("r/" + digest, record.dump());
    // The index entry goes into the same batch as the record. deleteRefreshTokens finds tokens
    // through it alone, so a token without one would be left behind when the account's sessions
    // are cleared.
    batch.Put("ru/" + a.uid + "/" + digest, "");
    return token;
  }

  void deleteRefreshTokens(IdentityStore::Batch& batch, const std::string& uid) EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    // The slash after the uid ends the prefix, so keys of a uid that merely begins with this one
    // do not match. What follows the prefix is the digest, which names the r/ record.
    const std::string prefix = "ru/" + uid + "/";
    // Adds the deletions to the batch and writes nothing itself, so the sessions end together with
    // the change that ends them, or not at all.
    for (const std::string& key : db->keysWithPrefix(prefix)) {
      batch.Delete(key);
      batch.Delete("r/" + key.substr(prefix.size()));
    }
  }

  // Writes the account with a new refresh token and returns the grant.
  TokenGrant grantWithRefresh(Account& a, const std::string& provider, bool isNewUser,
                              IdentityStore::Batch batch = {}) EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    return grantWritten(a, provider, isNewUser, std::move(batch));
  }
  // The same for an account made now that no record names yet (an
  // anonymous one): it reads nothing another call may change, so it waits
  // for no lock, which every sign-in of every replica waits for.
  TokenGrant grantToNewAccount(Account& a, const std::string& provider) { return grantWritten(a, provider, true, {}); }
  // Through one of the two above.
  TokenGrant grantWritten(Account& a, const std::string& provider, bool isNewUser, IdentityStore::Batch batch) {
    // Set before the record is encoded and before infoOf, so that the store and the grant show the
    // same time of sign-in.
    a.lastSignInAtMs = now();
    put(batch, a);
    TokenGrant grant;
    grant.refreshToken = newRefreshToken(batch, a, now(), provider);
    // One write for the account, its token and whatever index entries or code deletions the caller
    // put in the batch. It comes before the grant is finished, so a failed write throws and no
    // token is handed out for a session that was not stored.
    db->write(batch);
    idToken(grant, a, now(), provider);
    grant.account = infoOf(a);
    grant.isNewUser = isNewUser;
    grant.signInProvider = provider;
    return grant;
  }

  // A new ID token for an account that keeps its refresh token.
  TokenGrant grantKeepingRefresh(const Account& a, std::int64_t authTimeMs, const std::string& provider) {
    // Leaves grant.refreshToken unset; refresh() fills it in with the replacement, while linking
    // and reauthenticating leave the client with the one it has.
    TokenGrant grant;
    idToken(grant, a, authTimeMs, provider);
    grant.account = infoOf(a);
    grant.signInProvider = provider;
    return grant;
  }

  // Checks the token; the claims and the current account.
  std::pair<IdTokenClaims, Account> verified(const std::string& token) const {
    // The signature is checked first, so the payload is parsed only when the signing key vouches
    // for it.
    auto payload = signer->verify(token);
    if (!payload) fail(IdentityErrorCode::invalidIdToken);
    const json j = platform::parseJsonOrDiscarded(*payload);
    if (!j.is_object() || j.value("iss", "") != kIssuer || !j.contains("sub") || !j.contains("exp")) {
      fail(IdentityErrorCode::invalidIdToken);
    }
    // Claims hold seconds and the struct milliseconds, hence the factors of 1000. A missing time
    // reads as 0.
    IdTokenClaims claims{j.value("sub", ""), j.value("iat", std::int64_t{0}) * 1000,
                         j.value("exp", std::int64_t{0}) * 1000, j.value("auth_time", std::int64_t{0}) * 1000,
                         j.value("provider", "")};
    // The end is exclusive: a token with exp 3610 is refused from 3610000 ms on.
    if (now() >= claims.expiresAtMs) fail(IdentityErrorCode::tokenExpired);
    // Issued by a clock running ahead (of a service sharing the key): good
    // only as long as the lifetime says, give or take a bounded skew.
    if (claims.issuedAtMs > 0 && (claims.issuedAtMs > now() + kMaxClockSkewMs ||
                                  claims.expiresAtMs - claims.issuedAtMs > options.idTokenLifetimeMs + kMaxClockSkewMs))
      fail(IdentityErrorCode::tokenExpired);
    // The account is read on each check, so a token of a deleted account is refused at once,
    // however long it had left.
    auto a = account(claims.uid);
    if (!a) fail(IdentityErrorCode::userNotFound);
    // A token from before a password change or reset carries the old generation and ends here. One
    // without the claim reads as -1, which no account has, as generations start at 0 and rise.
    if (j.value("gen", std::int64_t{-1}) != a->generation) fail(IdentityErrorCode::tokenExpired);
    return {claims, *a};
  }

  // Measures from the time of the credential, not of the token: refresh() carries authTimeMs over
  // unchanged, so renewing a token does not make a sign-in recent. reauthenticate() sets it to
  // now.
  void requireRecentSignIn(const IdTokenClaims& claims) const {
    if (now() - claims.authTimeMs > options.recentSignInMs) fail(IdentityErrorCode::requiresRecentLogin);
  }

  std::string newActionCode(IdentityStore::Batch& batch, OutboxMessage::Kind kind, const std::string& uid,
                            const std::string& email, std::int64_t lifetimeMs) {
    // As with refresh tokens, the store gets the digest and the message the code. The address is
    // kept in the record so that the code can be refused if the account's address has changed
    // since.
    const std::string code = randomToken(24);
    const json record = {{"kind", kindName(kind)}, {"uid", uid}, {"email", email}, {"expiresAtMs", now() + lifetimeMs}};
    batch.Put("c/" + secretDigest(code), record.dump());
    return code;
  }

  void sendMessage(OutboxMessage::Kind kind, const std::string& recipient, const std::string& code) {
    // Callers write the code's record before they send, so a code that arrives can already be
    // used. Phone codes are typed in and get no link.
    OutboxMessage message{kind, recipient, code, {}, now(), {}};
    if (kind != OutboxMessage::Kind::phoneCode) {
      message.link = options.actionLinkBase + "?mode=" + std::string(kindName(kind)) + "&oobCode=" + code;
    }
    options.outbox->send(message);
  }

  // The account that an e-mail and password prove; slowed after failures,
  // counted per account and caller together (so that others' guesses keep
  // nobody out who has not failed) and, more loosely, per caller. An
  // unknown address is answered as a wrong password, after as long, so
  // that guesses learn nothing of which accounts exist. Call without the
  // lock: the hash check is slow on purpose.
  std::string uidForPassword(const Credential& credential) LOCKS_EXCLUDED(mutex) {
    const std::string email = normalizedEmail(credential.email);
    const std::string& caller = credential.callerAddress;
    // The key is built from the folded address, so different spellings of it share one count. With
    // a caller known, a failure counts against "password:<address>|<caller>" and against
    // "caller:<caller>"; without one, against the address alone.
    auto attempt = limiter->begin(caller.empty() ? "password:" + email : "password:" + email + "|" + caller,
                                  caller.empty() ? "" : "caller:" + caller, now());
    // Read unlocked, as a token check reads: the grant reads the account
    // again under the lock, and a password proves the account it hashes.
    const std::optional<Account> a = accountByEmail(credential.email, email);
    // An account with no password, such as one made through a federated provider, takes the second
    // branch too. The comma runs the check for its cost and throws its result away.
    const bool proven = a && a->passwordHash ? verifyPassword(*a->passwordHash, credential.password)
                                             : (verifyPassword(unknownAccountHash(), credential.password), false);
    if (!proven) {
      attempt.failed(now());
      // Answered alike for an unknown address and a wrong password.
      attempt.refuseForAddress(now());
      fail(IdentityErrorCode::wrongPassword);
    }
    attempt.succeeded();
    return a->uid;
  }

  // A hash to check against when there is no account, at the same cost.
  const std::string& unknownAccountHash() {
    // Made at the first need and once, even when several threads arrive together: the others wait
    // in call_once for the finished hash. It uses the configured cost, so checking against it
    // takes as long as against a new account's.
    std::call_once(unknownHashOnce, [&] { unknownHash = hashPassword(randomToken(), options.hashCost); });
    return unknownHash;
  }

  // The number a phone code proves; the code is used up on success, and
  // after a few wrong tries. Call with the lock held.
  std::string phoneForCode(const Credential& credential, IdentityStore::Batch& batch) EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    const std::string key = "v/" + credential.verificationId;
    // An empty id is treated as unknown without asking the store.
    auto text = credential.verificationId.empty() ? std::nullopt : get(key);
    if (!text) fail(IdentityErrorCode::invalidVerificationId);
    json record = parseRecord(*text);
    const std::string phone = record.value("phone", "");
    // The expired record is removed in a write of its own, because the exception below makes the
    // caller drop its batch.
    if (now() >= record.value("expiresAtMs", std::int64_t{0})) {
      IdentityStore::Batch drop;
      drop.Delete(key);
      write(drop);
      fail(IdentityErrorCode::invalidVerificationId);
    }
    // Counted by number as well as by code: asking for a fresh code starts the record's own count
    // at 0 again, but not the limiter's.
    const std::string limitKey = "code:" + phone;
    limiter->check(limitKey, now());
    if (secretDigest(credential.verificationCode) != record.value("codeDigest", "")) {
      limiter->recordFailure(limitKey, now());
      // The count is written at once, apart from the caller's batch, which is lost with the
      // exception. The lock held by the caller keeps two wrong tries from both reading the same
      // count.
      const int failures = record.value("failures", 0) + 1;
      IdentityStore::Batch update;
      if (failures >= kPhoneCodeAttempts) {
        update.Delete(key);
      } else {
        record["failures"] = failures;
        update.Put(key, record.dump());
      }
      write(update);
      fail(IdentityErrorCode::invalidVerificationCode);
    }
    limiter->recordSuccess(limitKey);
    // Joins the caller's batch: the code is used up when that batch is written, together with what
    // it was used for. A caller that throws first leaves the code good.
    batch.Delete(key);
    return phone;
  }

  // The stored record of an action code of `kind`; throws for a missing,
  // expired (then removed) or other kind of code.
  json actionCodeRecord(const std::string& code, std::optional<OutboxMessage::Kind> kind)
      EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    const std::string key = "c/" + secretDigest(code);
    auto text = code.empty() ? std::nullopt : get(key);
    if (!text) fail(IdentityErrorCode::invalidActionCode);
    json record = parseRecord(*text);
    // An expired code is told apart from an unknown one just once: the record goes with this
    // answer, and a later try gets invalidActionCode.
    if (now() >= record.value("expiresAtMs", std::int64_t{0})) {
      IdentityStore::Batch drop;
      drop.Delete(key);
      write(drop);
      fail(IdentityErrorCode::expiredActionCode);
    }
    const std::string recorded = record.value("kind", "");
    // With a kind given, the record must be of that kind. With none, as applyActionCode calls it,
    // either e-mail kind will do but a password reset is refused, since that one needs a new
    // password. A mismatch leaves the record in place.
    if (kind ? recorded != kindName(*kind) : recorded == kindName(OutboxMessage::Kind::passwordReset)) {
      fail(IdentityErrorCode::invalidActionCode);
    }
    return record;
  }

  std::pair<std::string, FederatedIdentity> federatedIdentity(const Credential& credential) {
    auto it = options.federatedVerifiers.find(credential.providerId);
    // A provider is available when the options hold a verifier for it; an entry holding a null
    // pointer counts as missing.
    if (it == options.federatedVerifiers.end() || !it->second) {
      fail(IdentityErrorCode::providerUnavailable, providerDisplayName(credential.providerId));
    }
    FederatedIdentity identity = it->second->verify(credential);
    // The address is brought to the form of the e/ keys, or it would not match accounts made by
    // typing it. One that does not pass is dropped and the sign-in goes on, as the subject
    // identifies the account.
    if (identity.email) {
      try {
        identity.email = normalizedEmail(*identity.email);
      } catch (const IdentityError&) {
        identity.email.reset();
      }
    }
    return {credential.providerId, std::move(identity)};
  }

  // The account a credential proves (none when it belongs to nobody yet).
  // Phone codes are used up by the batch. Call with the lock held, except
  // for the password check (done before, giving `passwordUid`).
  std::optional<Account> accountFor(const Credential& credential, const std::optional<std::string>& passwordUid,
                                    const std::optional<std::pair<std::string, FederatedIdentity>>& federated,
                                    IdentityStore::Batch& batch, std::string* phoneOut) EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    // Reads `passwordUid` or `federated` without a test, so the caller must have filled the one
    // that belongs to the credential's kind.
    switch (credential.kind) {
      case Credential::Kind::password:
        // Read again by uid under the lock: the account may have been deleted since its password
        // was checked, and the result is then empty.
        return account(*passwordUid);
      case Credential::Kind::phone: {
        const std::string phone = phoneForCode(credential, batch);
        if (phoneOut) *phoneOut = phone;
        return accountAt("p/" + phone);
      }
      case Credential::Kind::federated:
        // Found by provider and subject, not by address, so two identities that share an e-mail
        // address do not share an account.
        return accountAt("f/" + federated->first + "/" + federated->second.subject);
    }
    return std::nullopt;
  }
};

EmbeddedIdentityService::EmbeddedIdentityService(EmbeddedIdentityOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
EmbeddedIdentityService::~EmbeddedIdentityService() = default;

TokenGrant EmbeddedIdentityService::signInAnonymously() {
  Account a;
  // No index key is written, as nothing but the uid leads to this account. Its session is the way
  // back in until linkCredential adds a credential.
  a.uid = newUid();
  a.anonymous = true;
  a.createdAtMs = impl_->now();
  return impl_->grantToNewAccount(a, "anonymous");
}

TokenGrant EmbeddedIdentityService::createAccount(const std::string& email, const std::string& password) {
  const std::string address = normalizedEmail(email);
  checkPasswordStrength(password);
  // A read of one record, unlocked: checked again under the lock below.
  if (impl_->get("e/" + address)) fail(IdentityErrorCode::emailAlreadyInUse);
  // Between the two checks because hashing is slow on purpose and would hold up the other users of
  // the lock. The first check spares the hash for a taken address; the second decides when two
  // sign-ups race.
  const std::string hash = hashPassword(password, impl_->options.hashCost);
  StoreLocked lock(impl_->mutex);
  if (impl_->get("e/" + address)) fail(IdentityErrorCode::emailAlreadyInUse);
  Account a;
  a.uid = newUid();
  a.email = address;
  a.passwordHash = hash;
  a.providers.push_back({provider_id::password, address, std::nullopt, address, std::nullopt});
  a.createdAtMs = impl_->now();
  IdentityStore::Batch batch;
  // The claim on the address is written in the same batch as the account, so neither exists
  // without the other.
  batch.Put("e/" + address, a.uid);
  return impl_->grantWithRefresh(a, provider_id::password, true, std::move(batch));
}

TokenGrant EmbeddedIdentityService::signInWithCredential(const Credential& credential) {
  std::optional<std::string> passwordUid;
  std::optional<std::pair<std::string, FederatedIdentity>> federated;
  // Both proofs are made before the lock is taken; the account they lead to is read under it.
  if (credential.kind == Credential::Kind::password) passwordUid = impl_->uidForPassword(credential);
  if (credential.kind == Credential::Kind::federated) federated = impl_->federatedIdentity(credential);

  StoreLocked lock(impl_->mutex);
  IdentityStore::Batch batch;
  std::string phone;
  // For a phone this also puts the deletion of the code into `batch`, which then goes out with the
  // grant, whether the account is old or new.
  std::optional<Account> a = impl_->accountFor(credential, passwordUid, federated, batch, &phone);
  const std::string provider = credential.credentialProviderId();
  if (a) return impl_->grantWithRefresh(*a, provider, false, std::move(batch));
  if (credential.kind == Credential::Kind::password) fail(IdentityErrorCode::userNotFound);  // deleted meanwhile
  // Thrown before the batch is written: a refusal makes nothing and uses up no code.
  if (impl_->options.beforeNewAccount) impl_->options.beforeNewAccount(credential.callerAddress);

  Account created;
  created.uid = newUid();
  created.createdAtMs = impl_->now();
  if (credential.kind == Credential::Kind::phone) {
    created.phone = phone;
    created.providers.push_back({provider_id::phone, phone, std::nullopt, std::nullopt, phone});
    batch.Put("p/" + phone, created.uid);
  } else {
    // Only a federated credential gets here: a password without an account has been refused, and a
    // phone took the branch above.
    const auto& [providerId, identity] = *federated;
    created.email = identity.email;
    // The address may have been dropped as malformed by federatedIdentity, and a verified flag
    // must not stay without one.
    created.emailVerified = identity.email && identity.emailVerified;
    created.displayName = identity.displayName;
    created.providers.push_back({providerId, identity.subject, identity.displayName, identity.email, std::nullopt});
    batch.Put("f/" + providerId + "/" + identity.subject, created.uid);
    // The address leads to this account only while no other account has it.
    if (identity.email && !impl_->get("e/" + *identity.email)) batch.Put("e/" + *identity.email, created.uid);
  }
  return impl_->grantWithRefresh(created, provider, true, std::move(batch));
}

std::string EmbeddedIdentityService::sendPhoneVerificationCode(const std::string& phoneNumber) {
  const std::string phone = normalizedPhoneNumber(phoneNumber);
  // Two separate secrets: the id goes back to the caller and the code to the phone, and
  // phoneForCode needs both. The code is stored as a digest.
  const std::string verificationId = randomToken(18);
  const std::string code = randomDigits(6);
  StoreLocked lock(impl_->mutex);
  const json record = {{"phone", phone},
                       {"codeDigest", secretDigest(code)},
                       {"expiresAtMs", impl_->now() + impl_->options.phoneCodeLifetimeMs},
                       {"failures", 0}};
  IdentityStore::Batch batch;
  // Asking again makes another record beside this one; earlier codes for the number keep working
  // until they expire or are used up.
  batch.Put("v/" + verificationId, record.dump());
  impl_->write(batch);
  impl_->sendMessage(OutboxMessage::Kind::phoneCode, phone, code);
  return verificationId;
}

TokenGrant EmbeddedIdentityService::refresh(const std::string& refreshToken) {
  StoreLocked lock(impl_->mutex);
  const std::string digest = secretDigest(refreshToken);
  auto text = refreshToken.empty() ? std::nullopt : impl_->get("r/" + digest);
  if (!text) fail(IdentityErrorCode::invalidRefreshToken);
  json record = parseRecord(*text);
  const std::string uid = record.value("uid", "");
  const std::int64_t now = impl_->now();
  IdentityStore::Batch batch;
  auto drop = [&](const std::string& d) {
    batch.Delete("r/" + d);
    batch.Delete("ru/" + uid + "/" + d);
  };
  // Tokens stored before they had a lifetime count from their first use now.
  const std::int64_t issued = record.value("issuedAtMs", now);
  // This iterator stays good when "previous" is erased below: nlohmann's object is by default a
  // std::map, where an erase disturbs just the erased element.
  const auto replaced = record.find("replacedAtMs");
  // Two ways to end: not used for the idle lifetime, or replaced longer ago than the grace. Each
  // refresh makes a token with a new issuedAtMs, so a session in use does not run out.
  const bool ended = now - issued > impl_->options.refreshTokenIdleLifetimeMs ||
                     (replaced != record.end() &&
                      now - replaced->get<std::int64_t>() > impl_->options.replacedRefreshTokenGraceMs);
  auto a = impl_->account(uid);
  if (ended || !a || a->generation != record.value("gen", std::int64_t{-1})) {
    // The dead token is removed as it is refused, with its index entry.
    drop(digest);
    impl_->write(batch);
    fail(IdentityErrorCode::invalidRefreshToken);
  }
  // The token is replaced: the one before it goes now, this one after its grace.
  if (auto previous = record.find("previous"); previous != record.end() && previous->is_string()) {
    drop(previous->get<std::string>());
    record.erase(previous);
  }
  // Set at the first replacement only; using the token again within its grace does not prolong the
  // grace.
  if (replaced == record.end()) record["replacedAtMs"] = now;
  batch.Put("r/" + digest, record.dump());
  const std::int64_t authTime = record.value("authTimeMs", std::int64_t{0});
  const std::string provider = record.value("provider", "");
  // The time and provider of the first sign-in are handed on, so requireRecentSignIn still sees
  // when the user last proved who they are.
  TokenGrant grant = impl_->grantKeepingRefresh(*a, authTime, provider);
  grant.refreshToken = impl_->newRefreshToken(batch, *a, authTime, provider, digest);
  impl_->write(batch);
  return grant;
}

void EmbeddedIdentityService::revokeRefreshToken(const std::string& refreshToken) {
  StoreLocked lock(impl_->mutex);
  const std::string digest = secretDigest(refreshToken);
  auto text = impl_->get("r/" + digest);
  // A token unknown or already gone is no error, so signing out twice is harmless.
  if (!text) return;
  const json record = parseRecord(*text);
  IdentityStore::Batch batch;
  // Ends this session alone. The account's generation stays, so its other sessions go on and ID
  // tokens already issued run until they expire.
  batch.Delete("r/" + digest);
  batch.Delete("ru/" + record.value("uid", "") + "/" + digest);
  // The token it replaced, still in its grace, ends with it.
  if (auto previous = record.find("previous"); previous != record.end() && previous->is_string()) {
    batch.Delete("r/" + previous->get<std::string>());
    batch.Delete("ru/" + record.value("uid", "") + "/" + previous->get<std::string>());
  }
  impl_->write(batch);
}

// A check reads one record: no lock, so that every call of the team server
// does not wait for the replicas' updates of accounts.
IdTokenClaims EmbeddedIdentityService::verifyIdToken(const std::string& idToken) {
  return impl_->verified(idToken).first;
}

AccountInfo EmbeddedIdentityService::lookup(const std::string& idToken) {
  return infoOf(impl_->verified(idToken).second);
}

std::pair<IdTokenClaims, AccountInfo> EmbeddedIdentityService::verifiedIdToken(const std::string& idToken) {
  auto [claims, account] = impl_->verified(idToken);
  return {claims, infoOf(account)};
}

TokenGrant EmbeddedIdentityService::reauthenticate(const std::string& idToken, const Credential& credential) {
  {
    // In a block of its own: a bad ID token is refused before the hash is paid for, and the lock
    // is free again before uidForPassword, which must be called without it.
    StoreLocked lock(impl_->mutex);
    impl_->verified(idToken);
  }
  std::optional<std::string> passwordUid;
  std::optional<std::pair<std::string, FederatedIdentity>> federated;
  if (credential.kind == Credential::Kind::password) passwordUid = impl_->uidForPassword(credential);
  if (credential.kind == Credential::Kind::federated) federated = impl_->federatedIdentity(credential);

  StoreLocked lock(impl_->mutex);
  // Checked again, as the account may have been deleted or its sessions ended while the credential
  // was being proved.
  const Account current = impl_->verified(idToken).second;
  IdentityStore::Batch batch;
  std::optional<Account> proven = impl_->accountFor(credential, passwordUid, federated, batch, nullptr);
  // Written before the two tests below, so a phone code is used up even when it proves nobody's
  // number or another account's.
  impl_->write(batch);
  if (!proven) fail(IdentityErrorCode::userNotFound);
  if (proven->uid != current.uid) fail(IdentityErrorCode::userMismatch);
  // The authentication time is now, which opens the calls that ask for a recent sign-in. The
  // refresh token's record keeps its old time, so the next refresh goes back to that.
  return impl_->grantKeepingRefresh(current, impl_->now(), credential.credentialProviderId());
}

TokenGrant EmbeddedIdentityService::linkCredential(const std::string& idToken, const Credential& credential) {
  std::optional<std::string> hash;
  std::optional<std::pair<std::string, FederatedIdentity>> federated;
  std::string address;
  {
    // A first look under the lock, to refuse the plain cases before the hash or the provider's
    // check; the switch below repeats those that may have changed.
    StoreLocked lock(impl_->mutex);
    const Account a = impl_->verified(idToken).second;
    if (a.provider(credential.credentialProviderId())) fail(IdentityErrorCode::providerAlreadyLinked);
    if (credential.kind == Credential::Kind::password) {
      address = normalizedEmail(credential.email);
      checkPasswordStrength(credential.password);
      auto owner = impl_->get("e/" + address);
      // The address may already lead to this very account, for example through a federated
      // provider, and a password can then be added to it.
      if (owner && *owner != a.uid) fail(IdentityErrorCode::emailAlreadyInUse);
    }
  }
  if (credential.kind == Credential::Kind::password) hash = hashPassword(credential.password, impl_->options.hashCost);
  if (credential.kind == Credential::Kind::federated) federated = impl_->federatedIdentity(credential);

  StoreLocked lock(impl_->mutex);
  Account a = impl_->verified(idToken).second;
  const std::string provider = credential.credentialProviderId();
  if (a.provider(provider)) fail(IdentityErrorCode::providerAlreadyLinked);
  IdentityStore::Batch batch;
  switch (credential.kind) {
    case Credential::Kind::password: {
      auto owner = impl_->get("e/" + address);
      if (owner && *owner != a.uid) fail(IdentityErrorCode::emailAlreadyInUse);
      // An account can carry an address whose e/ entry belongs to another, as a federated sign-up
      // does when the address is taken. The entry is therefore removed only when it names this
      // account.
      if (a.email && *a.email != address && impl_->get("e/" + *a.email) == a.uid) batch.Delete("e/" + *a.email);
      // A verified mark belongs to the address it was earned for. An account with x verified that
      // links a password under y ends with y unverified and the entry for x gone; one without an
      // address compares as different too.
      if (a.email != address) a.emailVerified = false;
      a.email = address;
      a.passwordHash = hash;
      a.providers.push_back({provider_id::password, address, std::nullopt, address, std::nullopt});
      batch.Put("e/" + address, a.uid);
      break;
    }
    case Credential::Kind::phone: {
      std::string phone;
      // Checks the code and puts its deletion into `batch`; `owner` is the account that already
      // has the number, if there is one.
      auto owner = impl_->accountFor(credential, std::nullopt, std::nullopt, batch, &phone);
      if (owner) {
        impl_->write(batch);  // the code is used up either way
        fail(owner->uid == a.uid ? IdentityErrorCode::providerAlreadyLinked : IdentityErrorCode::credentialAlreadyInUse);
      }
      a.phone = phone;
      a.providers.push_back({provider_id::phone, phone, std::nullopt, std::nullopt, phone});
      batch.Put("p/" + phone, a.uid);
      break;
    }
    case Credential::Kind::federated: {
      const auto& [providerId, identity] = *federated;
      auto owner = impl_->get("f/" + providerId + "/" + identity.subject);
      // The identity belongs to at most one account. Signing in with it leads to the owner, so it
      // is not moved here.
      if (owner) fail(*owner == a.uid ? IdentityErrorCode::providerAlreadyLinked : IdentityErrorCode::credentialAlreadyInUse);
      a.providers.push_back({providerId, identity.subject, identity.displayName, identity.email, std::nullopt});
      batch.Put("f/" + providerId + "/" + identity.subject, a.uid);
      // The provider's address is taken over only when the account has none and nobody else's
      // account is found by it; an address already there is left alone.
      if (!a.email && identity.email && !impl_->get("e/" + *identity.email)) {
        a.email = identity.email;
        a.emailVerified = identity.emailVerified;
        batch.Put("e/" + *identity.email, a.uid);
      }
      if (!a.displayName) a.displayName = identity.displayName;
      break;
    }
  }
  // This is how a guest becomes a full account: the uid stays the same, and so do its sessions, as
  // the generation is not raised.
  a.anonymous = false;
  Impl::put(batch, a);
  impl_->write(batch);
  return impl_->grantKeepingRefresh(a, impl_->now(), provider);
}

AccountInfo EmbeddedIdentityService::unlinkProvider(const std::string& idToken, const std::string& providerId) {
  StoreLocked lock(impl_->mutex);
  Account a = impl_->verified(idToken).second;
  // Points into a.providers, so p->uid is used for the index keys before removeProvider, after
  // which the pointer is dead.
  const ProviderInfo* p = a.provider(providerId);
  if (!p) fail(IdentityErrorCode::noSuchProvider);
  IdentityStore::Batch batch;
  if (providerId == provider_id::password) {
    // The address and its e/ entry stay with the account. uidForPassword now answers as for a
    // wrong password, and a password reset can set a new one.
    a.passwordHash.reset();
  } else if (providerId == provider_id::phone) {
    batch.Delete("p/" + p->uid);
    a.phone.reset();
  } else {
    batch.Delete("f/" + providerId + "/" + p->uid);
  }
  a.removeProvider(providerId);
  Impl::put(batch, a);
  impl_->write(batch);
  return infoOf(a);
}

AccountInfo EmbeddedIdentityService::updateDisplayName(const std::string& idToken, const std::string& displayName) {
  StoreLocked lock(impl_->mutex);
  Account a = impl_->verified(idToken).second;
  // An empty name clears the field, and putOptional then leaves it out of the record.
  a.displayName = displayName.empty() ? std::nullopt : std::optional(displayName);
  IdentityStore::Batch batch;
  Impl::put(batch, a);
  impl_->write(batch);
  return infoOf(a);
}

TokenGrant EmbeddedIdentityService::updatePassword(const std::string& idToken, const std::string& newPassword) {
  checkPasswordStrength(newPassword);
  {
    // The cheap refusals come first: a stale sign-in, or an account without an address for the
    // password to go with.
    StoreLocked lock(impl_->mutex);
    const auto [claims, a] = impl_->verified(idToken);
    impl_->requireRecentSignIn(claims);
    if (!a.email) fail(IdentityErrorCode::noSuchProvider);
  }
  const std::string hash = hashPassword(newPassword, impl_->options.hashCost);
  StoreLocked lock(impl_->mutex);
  // If another call changed the password during the hashing, the generation has moved and this
  // token no longer passes, so the second change is refused instead of overwriting the first.
  auto [claims, a] = impl_->verified(idToken);
  a.passwordHash = hash;
  if (!a.provider(provider_id::password)) {
    a.providers.push_back({provider_id::password, *a.email, std::nullopt, a.email, std::nullopt});
  }
  // Every other session ends with the old password.
  a.generation += 1;
  // The generation is raised before the grant is made, so the new tokens carry the new one. The
  // caller's own old tokens end as well, and it must go on with those returned here.
  IdentityStore::Batch batch;
  impl_->deleteRefreshTokens(batch, a.uid);
  TokenGrant grant = impl_->grantWithRefresh(a, provider_id::password, false, std::move(batch));
  return grant;
}

void EmbeddedIdentityService::sendEmailVerification(const std::string& idToken) {
  StoreLocked lock(impl_->mutex);
  const Account a = impl_->verified(idToken).second;
  if (!a.email) fail(IdentityErrorCode::invalidEmail);
  IdentityStore::Batch batch;
  // The code is tied to the present address: applyActionCode refuses it if the account has another
  // by then.
  const std::string code = impl_->newActionCode(batch, OutboxMessage::Kind::verifyEmail, a.uid, *a.email,
                                                impl_->options.emailVerificationLifetimeMs);
  impl_->write(batch);
  impl_->sendMessage(OutboxMessage::Kind::verifyEmail, *a.email, code);
}

void EmbeddedIdentityService::sendVerifyBeforeUpdateEmail(const std::string& idToken, const std::string& newEmail) {
  const std::string address = normalizedEmail(newEmail);
  StoreLocked lock(impl_->mutex);
  const auto [claims, a] = impl_->verified(idToken);
  impl_->requireRecentSignIn(claims);
  // Sending does not reserve the address. Someone else may take it before the code is used, so
  // applyActionCode asks again; until then the account keeps its old address.
  auto owner = impl_->get("e/" + address);
  if (owner && *owner != a.uid) fail(IdentityErrorCode::emailAlreadyInUse);
  IdentityStore::Batch batch;
  const std::string code = impl_->newActionCode(batch, OutboxMessage::Kind::verifyAndChangeEmail, a.uid, address,
                                                impl_->options.emailVerificationLifetimeMs);
  impl_->write(batch);
  impl_->sendMessage(OutboxMessage::Kind::verifyAndChangeEmail, address, code);
}

void EmbeddedIdentityService::deleteAccount(const std::string& idToken) {
  StoreLocked lock(impl_->mutex);
  const auto [claims, a] = impl_->verified(idToken);
  impl_->requireRecentSignIn(claims);
  IdentityStore::Batch batch;
  // Everything that leads to the account goes in one batch. ID tokens still out fail for want of
  // the account, and so do e-mailed codes, whose records stay until they are used or tried after
  // expiry.
  batch.Delete("a/" + a.uid);
  // The entry may belong to another account with the same address, and is then left to it.
  if (a.email && impl_->get("e/" + *a.email) == a.uid) batch.Delete("e/" + *a.email);
  for (const auto& p : a.providers) {
    // A password has no index key of its own; its address was handled above.
    if (p.providerId == provider_id::phone) {
      batch.Delete("p/" + p.uid);
    } else if (p.providerId != provider_id::password) {
      batch.Delete("f/" + p.providerId + "/" + p.uid);
    }
  }
  impl_->deleteRefreshTokens(batch, a.uid);
  impl_->write(batch);
}

void EmbeddedIdentityService::sendPasswordReset(const std::string& email) {
  const std::string address = normalizedEmail(email);
  StoreLocked lock(impl_->mutex);
  auto a = impl_->accountByEmail(email, address);
  if (!a) fail(IdentityErrorCode::userNotFound);
  IdentityStore::Batch batch;
  const std::string code = impl_->newActionCode(batch, OutboxMessage::Kind::passwordReset, a->uid, address,
                                                impl_->options.passwordResetLifetimeMs);
  impl_->write(batch);
  impl_->sendMessage(OutboxMessage::Kind::passwordReset, address, code);
}

void EmbeddedIdentityService::confirmPasswordReset(const std::string& code, const std::string& newPassword) {
  checkPasswordStrength(newPassword);
  {
    StoreLocked lock(impl_->mutex);
    // Refuses a bad code before the hash is computed. The code is not used up here, since the
    // second call below has to find it.
    impl_->actionCodeRecord(code, OutboxMessage::Kind::passwordReset);
  }
  const std::string hash = hashPassword(newPassword, impl_->options.hashCost);
  StoreLocked lock(impl_->mutex);
  // Looked up again under the lock that is held until the write: of two calls with one code, the
  // later finds it deleted and is refused.
  const json record = impl_->actionCodeRecord(code, OutboxMessage::Kind::passwordReset);
  IdentityStore::Batch batch;
  batch.Delete("c/" + secretDigest(code));
  auto a = impl_->account(record.value("uid", ""));
  // The code was sent to one address. If the account has gone or has another address now, the code
  // is still used up and nothing else changes.
  if (!a || a->email != record.value("email", "")) {
    impl_->write(batch);
    fail(IdentityErrorCode::invalidActionCode);
  }
  a->passwordHash = hash;
  if (!a->provider(provider_id::password)) {
    a->providers.push_back({provider_id::password, *a->email, std::nullopt, a->email, std::nullopt});
  }
  a->emailVerified = true;  // the code came through that inbox
  // Ends every session of the account, this user's too: no grant is returned, and the next step is
  // a sign-in with the new password.
  a->generation += 1;
  impl_->deleteRefreshTokens(batch, a->uid);
  Impl::put(batch, *a);
  impl_->write(batch);
  impl_->options.outbox->forget(code);
}

ActionCodeResult EmbeddedIdentityService::applyActionCode(const std::string& code) {
  StoreLocked lock(impl_->mutex);
  // No kind is asked for, so both e-mail codes come through here and the record says which it is.
  const json record = impl_->actionCodeRecord(code, std::nullopt);
  const std::string email = record.value("email", "");
  IdentityStore::Batch batch;
  batch.Delete("c/" + secretDigest(code));
  auto a = impl_->account(record.value("uid", ""));
  const bool change = record.value("kind", "") == kindName(OutboxMessage::Kind::verifyAndChangeEmail);
  // For a plain verification the account must still have the address the code went to. For a
  // change the two differ as a rule, so the comparison is left out.
  if (!a || (!change && a->email != email)) {
    impl_->write(batch);
    fail(IdentityErrorCode::invalidActionCode);
  }
  if (change) {
    auto owner = impl_->get("e/" + email);
    // Thrown before the batch is written, so the code is not used up and the account stays as it
    // was.
    if (owner && *owner != a->uid) fail(IdentityErrorCode::emailAlreadyInUse);
    // The deletion is added before the Put below, because both name the same key when the new
    // address equals the present one.
    if (a->email && impl_->get("e/" + *a->email) == a->uid) batch.Delete("e/" + *a->email);
    batch.Put("e/" + email, a->uid);
    a->email = email;
    // The password's entry carries the address as its uid and e-mail and has to follow the change.
    // Entries of federated providers keep the address their provider gave.
    for (auto& p : a->providers) {
      if (p.providerId == provider_id::password) p.uid = email, p.email = email;
    }
  }
  a->emailVerified = true;
  Impl::put(batch, *a);
  impl_->write(batch);
  impl_->options.outbox->forget(code);
  return {change ? ActionCodeResult::Operation::verifyAndChangeEmail : ActionCodeResult::Operation::verifyEmail, email};
}

std::vector<std::string> accountsLostByRepair(const std::filesystem::path& folder) {
  // The same default folder as completed() chooses, so that these functions meet the service's own
  // files when no folder is given.
  const auto at = folder.empty() ? fs::dataDir() / "identity" : folder;
  auto store = docdb::KeyValueStore::open(at / "accounts", kAccountsKind);
  std::vector<std::string> lost;
  for (const auto& [prefix, what] : {std::pair{"e/", "address"}, std::pair{"p/", "phone number"}})
    for (const auto& key : store->keysWithPrefix(prefix)) {
      // Looks for index entries that name a uid without an a/ record. Both prefixes are two
      // characters long, so substr(2) leaves the address or number; an account that had both is
      // listed twice.
      const auto uid = store->get(key);
      if (uid && !store->get("a/" + *uid))
        lost.push_back("the account " + key.substr(2) + ": its record could not be saved, so it no longer signs in; " +
                       "sign up again with that " + what);
    }
  return lost;
}

std::size_t endCodesAndSessionsAfterRepair(const std::filesystem::path& folder) {
  const auto at = folder.empty() ? fs::dataDir() / "identity" : folder;
  auto store = docdb::KeyValueStore::open(at / "accounts", kAccountsKind);
  std::vector<std::pair<std::string, std::optional<std::string>>> changes;
  std::size_t ended = 0;
  // A prefix such as "r/" does not match the "ru/" keys, so the four lists do not overlap and no
  // key is changed twice.
  for (const char* prefix : {"c/", "v/", "r/", "ru/"})
    for (auto& key : store->keysWithPrefix(prefix)) {
      // A session has an r/ record and a ru/ entry; leaving the latter out of the count makes the
      // total one for each code or token.
      ended += std::string_view(prefix) != "ru/";
      changes.emplace_back(std::move(key), std::nullopt);
    }
  // A generation none of its tokens was issued under: generations count up
  // from 0, and a lost change may have raised one past what is kept.
  const std::int64_t fresh = systemNowMs();
  for (auto& key : store->keysWithPrefix("a/")) {
    const auto text = store->get(key);
    json account = text ? platform::parseJsonOrDiscarded(*text) : json();
    // A record that cannot be read as an object is left as it is; there is no generation in it to
    // raise.
    if (!account.is_object()) continue;
    const auto generation = account.value("generation", std::int64_t{0});
    // The larger of the two, so that it rises whatever the clock says. At generation 3 with the
    // clock at 1700000000000 the account gets the clock's value, and later password changes count
    // on from there. With a clock behind the stored value it rises by 1.
    account["generation"] = std::max(generation + 1, fresh);
    changes.emplace_back(std::move(key), account.dump());
  }
  // One write for all deletions and raised generations, so tokens and accounts do not end up half
  // changed; an empty store is not written to.
  if (!changes.empty()) store->write(changes);
  std::cerr << "identity: after the repair of the accounts' store every account signs in again (codes and sessions "
               "ended: "
            << ended << ")\n";
  return ended;
}

void checkAccountsStore(const std::filesystem::path& folder) {
  const auto at = folder.empty() ? fs::dataDir() / "identity" : folder;
  // Makes the folder first, so that a machine without accounts yet passes the check with a new
  // store.
  fs::ensureDir(at);
  // Every record read: a damaged block is met here, before a sign-in.
  docdb::KeyValueStore::open(at / "accounts", kAccountsKind)->readAll();
}

}  // namespace platform::identity
