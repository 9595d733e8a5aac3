#pragma once
// Asks the backend for a new API key pair: POST "/api/createapikey/v1" with
// the signed-in user's ID token as its bearer and nothing else; the backend
// answers with the public and the secret part. Nothing about the key (name,
// organisation, scopes) is sent: that is the record's, written afterwards
// with the public part as its id. The secret is never logged.
// Cold: each subscription is one exchange; results on the network scheduler.

#include <chrono>
#include <functional>
#include <memory>

#include "Tavrine/api_keys/ApiKeyRecords.h"
#include "Tavrine/backend/BackendCall.h"
#include "platform/rx/Single.h"

namespace tavrine {

// Told of a key pair whose answer came after the caller had given up: the key
// exists at the backend, so it must be revoked, never left live and unknown.
using LateApiKeyHandler = std::function<void(const CreateApiKeyResponse&)>;

// What the backend binds the new key to: its organisation and scopes (and
// the name its record shows).
struct NewApiKey {
  std::string orgId;
  std::string name;
  std::vector<ApiAccessScope> scopes;
};

class ApiKeyService {
 public:
  virtual ~ApiKeyService() = default;
  virtual platform::rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key) = 0;
  // Fails with unexpectedErrorWhileCreatingApiKey once `limit` has passed; an
  // answer that arrives later goes to `lateAnswer`.
  virtual platform::rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key, std::chrono::milliseconds limit,
                                                                  LateApiKeyHandler lateAnswer) = 0;
};

class ApiKeyServiceImpl : public ApiKeyService, public std::enable_shared_from_this<ApiKeyServiceImpl> {
 public:
  explicit ApiKeyServiceImpl(BackendCall call);

  platform::rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key) override;
  platform::rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key, std::chrono::milliseconds limit,
                                                          LateApiKeyHandler lateAnswer) override;

  const BackendCall call;
};

// The record that revokes a key nobody may use: the public part as its id,
// revoked, in the organisation, by the user, now.
ApiKeyViewModel revokedKeyRecord(const CreateApiKeyResponse& answer, const std::string& orgId,
                                 const std::string& userId);

}  // namespace tavrine
