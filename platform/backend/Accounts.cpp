// API keys and account deletion.

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/backend/ApiKeys.h"
#include "platform/backend/KeyTransfer.h"
#include "platform/backend/internal/BackendParts.h"
#include "platform/docdb/Timestamp.h"

namespace platform::backend {

namespace {

// No dot and no slash: authenticateApiKey splits a key at its first dot and puts the public part
// into a document path.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string randomText(std::size_t length) {
  std::string out(length, '\0');
  // randombytes_uniform picks each of the 62 characters with equal chance, which a plain remainder
  // of a random byte would not.
  for (auto& c : out) c = kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  return out;
}

// sodium_init may be called again and then returns 1, so only a negative result is a failure and
// each entry point can simply call this.
void initSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// A missing field or one that is not an array gives an empty list, and entries that are not
// strings are dropped.
std::vector<std::string> textsOf(const Map& m, const char* key) {
  std::vector<std::string> out;
  auto it = m.find(key);
  if (it == m.end() || it->second.type() != Value::Type::Array) return out;
  for (const auto& v : it->second.arrayValue())
    if (v.type() == Value::Type::String) out.push_back(v.stringValue());
  return out;
}

// The text the hash is made of: the key's organisation and scopes with its
// private part, so a record whose organisation or scopes were changed no
// longer matches.
std::string boundSecret(const std::string& orgId, std::vector<std::string> scopes, const std::string& privateKey) {
  // Sorting makes the order of the stored scopes irrelevant. Organisation o1 with scopes b and a
  // and private part K gives "o1", a line break, "a,b,", a line break and "K". Any change to this
  // layout stops every key made before it from matching.
  std::sort(scopes.begin(), scopes.end());
  std::string out = orgId + "\n";
  for (const auto& s : scopes) out += s + ",";
  return out + "\n" + privateKey;
}


// A missing or non-boolean field is neither true nor false here, so the caller's choice of
// `wanted` decides how such a record is treated.
bool flagIs(const Map& m, const char* key, bool wanted) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Boolean && it->second.booleanValue() == wanted;
}

// "a,b,,c" as its non-empty parts.
std::vector<std::string> listOf(const std::string& text, char separator = ',') {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The bound includes the end of the text because a trailing separator moves start there; the
  // empty part found then is dropped and the loop stops.
  while (start <= text.size()) {
    const auto comma = text.find(separator, start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

// Rebuilds the bound text from the stored record and checks it against the stored hash. An empty
// hash or organisation never matches. The hash string carries its own salt and cost settings, so
// changing the configured costs affects new keys only.
bool apiKeyMatches(const Map& secretRecord, const std::string& privateKey) {
  initSodium();
  const std::string hash = text(secretRecord, "hash");
  const std::string secret = boundSecret(text(secretRecord, "orgId"), textsOf(secretRecord, "scopes"), privateKey);
  return !hash.empty() && !text(secretRecord, "orgId").empty() &&
         crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

BackendResponse createApiKey(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const nlohmann::json body = request.body.empty() ? nlohmann::json::object() : parseBody(request);
  // An empty organisation gets the same 403 as one whose keys the caller may not manage.
  const std::string orgId = textField(body, "orgId", false);
  // The key is the organisation's: only those who may manage it make one.
  if (orgId.empty() || !tavrine::access::canInOrg(caller.table, tavrine::access::entity::apiKey, orgId))
    throw Refusal(403, "permissionDenied", "only a member who may manage the organisation's API keys can create one");
  std::vector<std::string> scopes;
  // A missing or non-array field leaves the list empty, which is refused below. One unknown scope
  // refuses the whole request, and a repeated one is kept once.
  if (auto list = body.find("scopes"); list != body.end() && list->is_array()) {
    for (const auto& s : *list) {
      if (!s.is_string() || (s != kImportKeysScope && s != kExportKeysScope))
        throw Refusal(400, "invalidRequest", "\"scopes\" holds a scope that does not exist");
      if (std::find(scopes.begin(), scopes.end(), s.get<std::string>()) == scopes.end()) scopes.push_back(s);
    }
  }
  if (scopes.empty()) throw Refusal(400, "invalidRequest", "a key needs at least one scope (\"scopes\")");
  const std::string name = textField(body, "name", false);
  const StoredDocument* membership = caller.membership(orgId, "");
  // Without a membership the caller's first user record supplies the id that is stored as the
  // key's creator.
  const std::string userId = membership ? text(membership->data, "userId") : caller.users.front().id;

  initSodium();
  // authenticateApiKey accepts only public parts of exactly 20 letters and digits, so the two must
  // change together.
  const std::string publicKey = randomText(20);
  const std::string privateKey = randomText(40);
  // A setting of zero selects libsodium's interactive limit.
  const auto ops = b.services.apiKeyHashOps ? b.services.apiKeyHashOps : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const auto memory = b.services.apiKeyHashMemory ? b.services.apiKeyHashMemory : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  const std::string secret = boundSecret(orgId, scopes, privateKey);
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, secret.data(), secret.size(), ops, memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("the key could not be hashed (out of memory)");
  docdb::Array scopeValues;
  for (const auto& s : scopes) scopeValues.push_back(Value(s));
  // The two records name the creator differently: the secret one holds the sign-in uid, the other
  // the user record's id. authenticateApiKey looks users up by the first and reports the second as
  // the key's holder.
  const auto now = docdb::Timestamp::now();
  // Only the hash is kept: the secret is in this answer alone. The record
  // is written here too, as the team server lets only its service make one.
  b.services.store->commit({{std::string(kApiKeySecrets) + "/" + publicKey,
                             Map{{"hash", Value(std::string(hash))},
                                 {"orgId", Value(orgId)},
                                 {"scopes", Value(scopeValues)},
                                 {"createdBy", Value(caller.uid)},
                                 {"creatorMembership", Value(membership ? membership->id : std::string())},
                                 {"creationDate", Value(now)}}},
                            {std::string(kApiKeys) + "/" + publicKey,
                             Map{{"id", Value(publicKey)},
                                 {"name", Value(name)},
                                 {"orgId", Value(orgId)},
                                 {"selectedScopes", Value(scopeValues)},
                                 {"isRevoked", Value(false)},
                                 {"creationDate", Value(now)},
                                 {"createdBy", Value(userId)},
                                 {"modifiedDate", Value(now)},
                                 {"modifiedBy", Value(userId)},
                                 {"isDeleted", Value(false)}}}});
  return jsonResponse({{"publicKey", publicKey}, {"privateKey", privateKey}}, 201);
}

namespace {

// Whose failures count together: an address, an IPv6 one by its /64 (what one
// machine is usually given), the program itself in process.
std::string failingAddress(const std::string& remote) {
  if (remote.empty()) return "in process";
  unsigned char bytes[16];
  // Text without a colon, or text that does not parse as IPv6, is counted as it stands.
  if (remote.find(':') == std::string::npos || inet_pton(AF_INET6, remote.c_str(), bytes) != 1) return remote;
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // A mapped address in dotted form, ::ffff:a.b.c.d, becomes a.b.c.d, so an IPv4 client has one
  // count whichever way its connection is reported.
  if (std::equal(kMapped, kMapped + 12, bytes)) return remote.substr(remote.rfind(':') + 1);
  char text[INET6_ADDRSTRLEN];
  // Clearing the lower 8 of the 16 bytes leaves the /64 prefix, so changing the rest of the
  // address does not start a new count.
  std::fill(bytes + 8, bytes + 16, 0);
  return inet_ntop(AF_INET6, bytes, text, sizeof text) ? std::string(text) + "/64" : remote;
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // The high half of the byte comes first: 0xA7 becomes "a7". The result is 64 characters long.
  for (auto b : digest) out += {kHex[b >> 4], kHex[b & 15]};
  return out;
}

// Whether `privateKey` matches the kept hash: at once when it is the secret
// that matched this hash last, else by the Argon2id check, when one of its
// few turns is free within the budget.
bool secretMatches(ApiKeyChecks& checks, const Budget& budget, const std::string& publicKey, const Map& secretRecord,
                   const std::string& privateKey) {
  // The digest lets a matched secret be recognised again without keeping the secret itself in
  // memory.
  const std::string hash = text(secretRecord, "hash"), digest = sha256Hex(privateKey);
  {
    MutexLock lock(checks.mutex);
    // A remembered entry counts only while the record still has the same hash; after a change the
    // full check decides again.
    auto known = checks.matched.find(publicKey);
    // Only one secret matches a hash: another one is wrong without a check.
    if (known != checks.matched.end() && known->second.hash == hash && !hash.empty())
      return sodium_memcmp(known->second.digest.data(), digest.data(), digest.size()) == 0;
    // The condition is tested again after each wait, since another thread may have taken the turn
    // that was freed. Waits last at most 250 ms, so a caller who has left or a spent budget is
    // noticed even when no turn comes free.
    while (checks.running >= ApiKeyChecks::kAtOnce) {
      if (budget.callerHasGone() || budget.left() <= std::chrono::milliseconds(0))
        throw Refusal(503, "busy", "the backend is checking many API keys at once; try again in a moment", 5);
      checks.freed.waitFor(checks.mutex, std::min(budget.left(), std::chrono::milliseconds(250)));
    }
    // The turn is taken under the lock, but the slow hash runs after the lock is released, so
    // requests with a remembered key are not held up by it.
    ++checks.running;
  }
  bool matches = false;
  try {
    matches = apiKeyMatches(secretRecord, privateKey);
  } catch (...) {
    // A turn that was not given back here would be lost for good, and after kAtOnce such failures
    // no further check could start.
    MutexLock lock(checks.mutex);
    --checks.running;
    checks.freed.notifyOne();
    throw;
  }
  MutexLock lock(checks.mutex);
  --checks.running;
  checks.freed.notifyOne();
  if (matches) {
    // A full table is emptied as a whole rather than entry by entry. The keys in it then need one
    // full check each to be remembered again.
    if (checks.matched.size() >= ApiKeyChecks::kRemembered) checks.matched.clear();
    checks.matched[publicKey] = {hash, digest};
  }
  return matches;
}

}  // namespace

// Splits the bearer token, checks the secret and then the key's record, scopes and creator, in
// that order. Both records are read on each call, so a revocation takes effect at the next
// request. Only a key that is malformed, unknown or wrong counts against the address: a busy
// refusal leaves by exception before the count, and the later refusals come after the secret has
// matched.
Backend::Impl::KeyHolder Backend::Impl::authenticateApiKey(const BackendRequest& request, std::string_view scope) const {
  auto header = http::findHeader(request.headers, "Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (!header || header->compare(0, kBearer.size(), kBearer) != 0)
    throw Refusal(401, "unauthenticated", "the request carries no API key (\"Authorization: Bearer <public>.<private>\")");
  const std::string key = header->substr(kBearer.size());
  // Without a dot the whole text becomes the public part, and wellFormed turns false before
  // anything is looked up.
  const auto dot = key.find('.');
  const std::string publicKey = key.substr(0, dot);
  const bool wellFormed = dot != std::string::npos && publicKey.size() == 20 &&
                          std::all_of(publicKey.begin(), publicKey.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  // An address that keeps sending wrong keys waits; the key's holder elsewhere does not.
  const std::string address = failingAddress(request.remoteAddress);
  // Asked before the store is read or a hash computed, so a waiting address costs neither. Zero
  // means no wait.
  if (const int wait = apiKeyFailures->wait(address))
    throw Refusal(429, "tooManyFailures", "too many wrong API keys from this address; try again later", wait);
  auto secret = wellFormed ? services.store->get(std::string(kApiKeySecrets) + "/" + publicKey) : std::nullopt;
  if (!secret || !secretMatches(*apiKeyChecks, budgetOf(request), publicKey, *secret, key.substr(dot + 1))) {
    apiKeyFailures->count(address);
    throw Refusal(401, "unauthenticated", "the API key is not valid");
  }
  // The record says whether the key still holds, checked on every call.
  auto record = services.store->get(std::string(kApiKeys) + "/" + publicKey);
  // Comes before the revocation test because end() below sets both fields; the other way round,
  // the reason would never reach the caller.
  if (record && !text(*record, "endedBecause").empty())
    throw Refusal(401, "unauthenticated", "the API key has ended: " + text(*record, "endedBecause"));
  // The flag has to be present and false, so a record that is missing or lacks it counts as
  // revoked.
  if (!record || !flagIs(*record, "isRevoked", false))
    throw Refusal(401, "unauthenticated", "the API key has been revoked");
  if (flagIs(*record, "isDeleted", true)) throw Refusal(401, "unauthenticated", "the API key has been deleted");
  const std::string orgId = text(*secret, "orgId");
  if (text(*record, "orgId") != orgId) throw Refusal(401, "unauthenticated", "the API key's record is not its organisation's");
  // The scope must be in both lists. The granted ones are part of the hashed text, so the record's
  // selection can narrow a key but not widen it: granted import and export with only export
  // selected refuses an import.
  const auto granted = textsOf(*secret, "scopes"), selected = textsOf(*record, "selectedScopes");
  const auto has = [&](const std::vector<std::string>& list) { return std::find(list.begin(), list.end(), scope) != list.end(); };
  if (!has(granted) || !has(selected))
    throw Refusal(403, "permissionDenied",
                  std::string("the API key does not grant ") + (scope == kImportKeysScope ? "importing keys" : "exporting keys"));
  // A key is its creator's: it holds while they are still a member who may
  // make the organisation's keys, as their records say now.
  const std::string creator = text(*secret, "createdBy");
  std::vector<StoredDocument> users;
  // The uid finds the users whose records carry it. A secret record without one falls back to the
  // user id in the key's own record.
  if (!creator.empty()) {
    users = services.store->where("users", "firebaseUserId", creator);
  } else if (auto user = services.store->get("users/" + text(*record, "createdBy"))) {
    users.push_back({text(*record, "createdBy"), *user});
  }
  const Caller holder = callerOf(creator, std::move(users));
  // Ended for good: a role or membership given back later does not bring the key back.
  const auto end = [&](int status, const std::string& code, const std::string& because) {
    services.store->commit({{std::string(kApiKeys) + "/" + publicKey,
                             Map{{"isRevoked", Value(true)}, {"endedBecause", Value(because)},
                                 {"modifiedDate", Value(docdb::Timestamp::now())}},
                             true}});
    return Refusal(status, code, "the API key has ended: " + because);
  };
  // createApiKey stores an empty text when it found no membership, and then only being in the
  // organisation is required. Otherwise the id must be the same, so a creator who left and came
  // back under a new membership does not revive the key.
  const std::string boundTo = text(*secret, "creatorMembership");
  const StoredDocument* membership = holder.membership(orgId, "");
  if (!holder.inOrg(orgId) || (!boundTo.empty() && (!membership || membership->id != boundTo)))
    throw end(401, "unauthenticated", "its creator is no longer the member of its organisation who made it");
  // end() writes the revocation and returns the refusal, so the key is already ended in the store
  // when this is thrown.
  if (!tavrine::access::canInOrg(holder.table, tavrine::access::entity::apiKey, orgId))
    throw end(403, "permissionDenied", "its creator may no longer manage the organisation's API keys");
  return {orgId, text(*record, "createdBy")};
}

namespace {

// The query's fields, decoded.
std::map<std::string, std::string> queryFields(const std::string& query) {
  std::map<std::string, std::string> out;
  for (const auto& part : listOf(query, '&')) {
    const auto eq = part.find('=');
    // A part without an equals sign is dropped, whereas "format=" counts as present with an empty
    // value.
    if (eq == std::string::npos) continue;
    std::string value;
    for (std::size_t i = eq + 1; i < part.size(); ++i) {
      // "%41" becomes "A", and a percent sign without two hex digits after it stays as it is, so
      // "100%" is unchanged. The digits are tested first because std::stoi throws on text it
      // cannot read.
      if (part[i] == '%' && i + 2 < part.size() && std::isxdigit(static_cast<unsigned char>(part[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(part[i + 2]))) {
        value += static_cast<char>(std::stoi(part.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        value += part[i] == '+' ? ' ' : part[i];
      }
    }
    // Names are kept undecoded, and when one is repeated its last value wins.
    out[part.substr(0, eq)] = value;
  }
  return out;
}

// The holder's organisation's project; another organisation's is as unknown
// as one that does not exist.
void checkProjectOf(const Backend::Impl& b, const Backend::Impl::KeyHolder& holder, const std::string& projectId) {
  // An id with a slash is refused before projectOrg is asked about it.
  if (projectId.empty() || projectId.find('/') != std::string::npos || b.projectOrg(projectId) != holder.orgId)
    throw Refusal(404, "notFound", "the API key's organisation has no project " + projectId);
  if (!b.services.keyTransfer) throw Refusal(503, "notServed", "this backend does not export or import keys");
}

}  // namespace

BackendResponse exportKeys(const Backend::Impl& b, const BackendRequest& request, const std::string& projectId) {
  const auto holder = b.authenticateApiKey(request, kExportKeysScope);
  checkProjectOf(b, holder, projectId);
  // Not const, because operator[] adds missing fields: without "languages" the list passed on is
  // empty. The format falls back to json.
  auto query = queryFields(request.query);
  ExportedKeys file;
  try {
    file = b.services.keyTransfer->exportKeys(*b.services.store, projectId, query.count("format") ? query["format"] : "json",
                                              listOf(query["languages"]));
  } catch (const std::invalid_argument& e) {
    throw Refusal(400, "invalidRequest", e.what());
  }
  BackendResponse out{200, std::move(file.content), {{"Content-Type", file.contentType}}};
  std::string name;
  // Quotes, line breaks and other characters that could end the header's value early become
  // underscores: "my app.json" is sent as "my_app.json".
  for (char c : file.fileName) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
  out.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
  return out;
}

BackendResponse importKeys(const Backend::Impl& b, const BackendRequest& request, const std::string& projectId) {
  const auto holder = b.authenticateApiKey(request, kImportKeysScope);
  checkProjectOf(b, holder, projectId);
  auto query = queryFields(request.query);
  // Unlike an export, an import has no default format. A missing language is passed on as empty
  // text.
  if (!query.count("format")) throw Refusal(400, "invalidRequest", "the address names no \"format\"");
  if (request.body.empty()) throw Refusal(400, "invalidRequest", "the request carries no file");
  ImportedKeys done;
  try {
    done = b.services.keyTransfer->importKeys(*b.services.store, projectId, query["format"], query["language"],
                                              request.body, holder.userId);
  } catch (const std::invalid_argument& e) {
    throw Refusal(400, "invalidRequest", e.what());
  }
  return jsonResponse({{"inserted", done.inserted}, {"updated", done.updated}, {"skipped", done.skipped}});
}

BackendResponse deleteUser(const Backend::Impl& b, const BackendRequest& request, const std::string& firebaseAuthId) {
  const Caller caller = b.authenticate(request);
  // The id in the request only confirms the intent; the records deleted below are found through
  // the authenticated caller.
  if (firebaseAuthId != caller.uid) throw Refusal(403, "permissionDenied", "an account can be deleted only by itself");
  // The records first and the account last: each step finds what is left, so
  // a failed deletion is finished by sending it again.
  std::vector<BackendStore::Write> writes;
  for (const auto& user : caller.users) {
    // Memberships go ahead of their user record because they are found through its id. Were the
    // user deleted in an earlier commit, a repeated request could no longer find them. The
    // messaging records are found by uid and can come last.
    for (const auto& m : b.services.store->where("membership", "userId", user.id)) writes.push_back({"membership/" + m.id, {}});
    writes.push_back({"notificationTokens/" + user.id, {}});
    writes.push_back({"users/" + user.id, {}});
  }
  for (const auto& r : b.services.store->where(kMessaging, "uid", caller.uid))
    writes.push_back({std::string(kMessaging) + "/" + r.id, {}});
  constexpr std::size_t kPerCommit = 400;
  // 900 writes go out as 400, 400 and 100; an empty list commits nothing.
  for (std::size_t i = 0; i < writes.size(); i += kPerCommit)
    b.services.store->commit({writes.begin() + static_cast<std::ptrdiff_t>(i),
                              writes.begin() + static_cast<std::ptrdiff_t>(std::min(writes.size(), i + kPerCommit))});
  if (b.services.deleteAccount) {
    auto header = http::findHeader(request.headers, "Authorization");
    // Skips the seven characters of "Bearer " and passes on the token.
    b.services.deleteAccount(header->substr(7));
  }
  return BackendResponse{200, R"({"deleted":true})"};
}

}  // namespace platform::backend
