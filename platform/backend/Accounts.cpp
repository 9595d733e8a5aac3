// API keys and account deletion.

#include <sodium.h>

#include "platform/backend/ApiKeys.h"
#include "platform/backend/internal/BackendParts.h"
#include "platform/docdb/Timestamp.h"

namespace platform::backend {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string randomText(std::size_t length) {
  std::string out(length, '\0');
  for (auto& c : out) c = kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  return out;
}

void initSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

bool apiKeyMatches(const Map& secretRecord, const std::string& privateKey) {
  initSodium();
  const std::string hash = text(secretRecord, "hash");
  return !hash.empty() && crypto_pwhash_str_verify(hash.c_str(), privateKey.data(), privateKey.size()) == 0;
}

BackendResponse createApiKey(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  if (caller.memberships.empty())
    throw Refusal(403, "permissionDenied", "only a member of an organisation can create API keys");
  initSodium();
  const std::string publicKey = randomText(20);
  const std::string privateKey = randomText(40);
  const auto ops = b.services.apiKeyHashOps ? b.services.apiKeyHashOps : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const auto memory = b.services.apiKeyHashMemory ? b.services.apiKeyHashMemory : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, privateKey.data(), privateKey.size(), ops, memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("the key could not be hashed (out of memory)");
  // Only the hash is kept: the secret is in this answer alone.
  b.services.store->commit({{std::string(kApiKeySecrets) + "/" + publicKey,
                             Map{{"hash", Value(std::string(hash))},
                                 {"createdBy", Value(caller.uid)},
                                 {"creationDate", Value(docdb::Timestamp::now())}}}});
  return jsonResponse({{"publicKey", publicKey}, {"privateKey", privateKey}}, 201);
}

BackendResponse deleteUser(const Backend::Impl& b, const BackendRequest& request, const std::string& firebaseAuthId) {
  const Caller caller = b.authenticate(request);
  if (firebaseAuthId != caller.uid) throw Refusal(403, "permissionDenied", "an account can be deleted only by itself");
  // The records first and the account last: each step finds what is left, so
  // a failed deletion is finished by sending it again.
  std::vector<BackendStore::Write> writes;
  for (const auto& user : caller.users) {
    for (const auto& m : b.services.store->where("membership", "userId", user.id)) writes.push_back({"membership/" + m.id, {}});
    writes.push_back({"notificationTokens/" + user.id, {}});
    writes.push_back({"users/" + user.id, {}});
  }
  for (const auto& r : b.services.store->where(kMessaging, "uid", caller.uid))
    writes.push_back({std::string(kMessaging) + "/" + r.id, {}});
  constexpr std::size_t kPerCommit = 400;
  for (std::size_t i = 0; i < writes.size(); i += kPerCommit)
    b.services.store->commit({writes.begin() + static_cast<std::ptrdiff_t>(i),
                              writes.begin() + static_cast<std::ptrdiff_t>(std::min(writes.size(), i + kPerCommit))});
  if (b.services.deleteAccount) {
    auto header = http::findHeader(request.headers, "Authorization");
    b.services.deleteAccount(header->substr(7));
  }
  return BackendResponse{200, R"({"deleted":true})"};
}

}  // namespace platform::backend
