/*
 * Lets tests run a Backend on hand-made services and then look at what it did. A test seeds the
 * MemoryStore, for instance through addMember, fills in the optional members of TestBackend, and
 * then calls make, which hands them to the services. A request from post carries a token that the
 * fake verifier turns back into the same uid, which is also the firebaseUserId that addMember
 * stores. Outcomes are read from the store, waits and deletedAccounts.
 */
#pragma once
// A backend for tests: records in memory, ID tokens "token-<uid>", waits
// recorded instead of slept, providers at a fake server's address.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "AccessRules/AccessRules.h"
#include "platform/backend/Backend.h"
#include "platform/backend/BackendStore.h"
#include "platform/backend/KeyTransfer.h"
#include "platform/backend/NotificationSink.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"

namespace platform::filestore {
class FileStore;
}

namespace platform::backend::test {

class MemoryStore final : public BackendStore {
 public:
  std::optional<Map> get(const std::string& path) override {
    std::lock_guard lock(mutex);
    auto it = docs.find(path);
    return it == docs.end() ? std::nullopt : std::optional<Map>(it->second);
  }
  std::vector<StoredDocument> where(const std::string& collection, const std::string& field,
                                    const std::string& value) override {
    std::lock_guard lock(mutex);
    std::vector<StoredDocument> out;
    for (const auto& [path, data] : docs) {
      // Direct children only: for "users", "users/u-ann" passes, while "users/u-ann/notices/n1"
      // has a further slash after the collection and is skipped.
      if (path.rfind(collection + "/", 0) != 0 || path.find('/', collection.size() + 1) != std::string::npos) continue;
      auto it = data.find(field);
      // A field that is absent or holds another type never matches, so a number 5 is not found by
      // "5".
      if (it != data.end() && it->second.type() == Value::Type::String && it->second.stringValue() == value)
        out.push_back({path.substr(collection.size() + 1), data});
    }
    return out;
  }
  void commit(std::vector<Write> writes) override {
    std::lock_guard lock(mutex);
    if (failCommits) throw std::runtime_error("the database is unavailable");
    // Every write is checked before the first is applied, under one lock, so a conflict in the
    // last one leaves the records untouched.
    for (const auto& w : writes) {
      auto it = docs.find(w.path);
      if (!stillAsSeen(it == docs.end() ? std::nullopt : std::optional<Map>(it->second), w))
        throw StoreConflict("a field the change to " + w.path + " was made over changed since");
    }
    for (auto& w : writes) {
      if (!w.data) {
        docs.erase(w.path);
      } else if (w.merge) {
        // A merge replaces the named fields and keeps the others; a missing record comes into
        // being with its first field.
        for (auto& [k, v] : *w.data) docs[w.path][k] = v;
      } else {
        docs[w.path] = *w.data;
      }
    }
  }
  // Goes through commit, so it throws too while failCommits is set: seed the records first.
  void put(const std::string& path, Map data) { commit({{path, std::move(data)}}); }

  std::mutex mutex;
  std::map<std::string, Map> docs;
  bool failCommits = false;
};

// A user "u-<uid>" signed in as <uid>, and their membership of a project
// (or the whole organisation when projectId is empty).
inline void addMember(MemoryStore& store, const std::string& uid, const std::string& orgId, const std::string& projectId,
                      tavrine::access::Role role, std::vector<std::string> languages = {},
                      std::int64_t invitationStatus = 76) {
  store.put("users/u-" + uid, {{"id", "u-" + uid}, {"firebaseUserId", uid}, {"email", uid + "@example.com"}});
  docdb::Array langs;
  for (auto& l : languages) langs.push_back(Value(l));
  // The path is made of uid, organisation and project, so one user can hold several memberships,
  // and the same three always lead to the same record. An empty project gives "m-ann-acme-".
  store.put("membership/m-" + uid + "-" + orgId + "-" + projectId,
            {{"userId", "u-" + uid}, {"orgId", orgId}, {"projectId", projectId},
             {"role", std::string(tavrine::access::roleId(role))}, {"languages", Value(langs)},
             {"invitationStatus", invitationStatus}});
}

struct TestBackend {
  explicit TestBackend(BackendSettings s = {}) : settings(std::move(s)) {}

  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::vector<std::chrono::milliseconds> waits;
  std::vector<std::string> deletedAccounts;  // by ID token
  std::function<void()> failAccountDeletion;
  std::shared_ptr<NotificationSink> notifications;
  std::shared_ptr<filestore::FileStore> filesStore;
  std::shared_ptr<const KeyTransfer> keyTransfer;
  std::shared_ptr<http::HttpClient> http;  // the providers' client; a new one when unset
  BackendSettings settings;

  // The sleep and deletion hooks keep a pointer to this object, so it must outlive the backend and
  // not move. Backends made from one TestBackend share its store.
  Backend make() {
    BackendServices services;
    services.verifyIdToken = [](const std::string& token) {
      if (token.rfind("token-", 0) != 0) throw std::runtime_error("invalid token");
      // Six is the length of "token-": "token-ann" gives "ann".
      return token.substr(6);
    };
    services.verifiedEmail = [](const std::string& token) {
      // A bad token gives an empty address here instead of an exception, and the domain differs
      // from the one in the user record, so a test can tell the two apart.
      return token.rfind("token-", 0) == 0 ? token.substr(6) + "@verified.example" : std::string();
    };
    services.store = store;
    services.notifications = notifications;
    services.files = filesStore;
    services.keyTransfer = keyTransfer;
    services.http = http ? http : std::make_shared<http::HttpClientImpl>();
    services.sleep = [this](std::chrono::milliseconds d) { waits.push_back(d); };
    services.deleteAccount = [this](const std::string& token) {
      // Looked up at each call, so a test may set it after make; when it throws, the token is not
      // listed as deleted.
      if (failAccountDeletion) failAccountDeletion();
      deletedAccounts.push_back(token);
    };
    services.apiKeyHashOps = 1;
    services.apiKeyHashMemory = 8192;
    return Backend(settings, services);
  }
};

inline BackendRequest post(const std::string& path, const std::string& body, const std::string& uid) {
  BackendRequest r;
  r.method = http::Method::post;
  r.path = path;
  r.body = body;
  r.headers = {{"Content-Type", "application/json"}};
  // An empty uid leaves the header out, which makes a request that is not signed in.
  if (!uid.empty()) r.headers.emplace_back("Authorization", "Bearer token-" + uid);
  return r;
}

}  // namespace platform::backend::test
