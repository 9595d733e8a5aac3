#pragma once
// The API keys' wiring, one for the factory (DIFactory::apiKeys()): the
// organisation's key records, the backend's key service, the keys list, the
// key form it opens and the sheet that shows a new key's secret once
// (ApiKeyScreenBuilders.cpp). The record provider is built on first read and
// kept; every other call builds anew, over the inputs the factory fills once
// (DIFactory::apiKeyInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/WiringInputs.h"
#include "platform/rx/Scheduler.h"

namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class EntityIdGenerator;
class FirestoreReference;
class PermissionResolver;
class RemoteSync;
class UserSettingsProvider;
struct BackendCall;
class ApiKeyProvider;
class ApiKeyService;
class CreateApiKeyAdapter;
class CreateApiKeyViewController;
class DisplayPrivateKeyViewController;
class ManageApiKeysViewController;

// Everything the API keys' records, service and screens are built over.
struct ApiKeyInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  // The key records.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<FirestoreReference> database;
  std::shared_ptr<RemoteSync> remoteSync;
  // The screens' scope over the settings, the permissions they check and their record ids.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // The backend's requests as the signed-in user, new for every key service.
  std::function<BackendCall()> makeBackendCall;
};

class ApiKeyWiring final : public HeldWiring<ApiKeyWiring> {
 public:
  explicit ApiKeyWiring(ApiKeyInputs inputs);

  const std::shared_ptr<ApiKeyProvider>& apiKeyProvider() const;
  std::shared_ptr<ApiKeyProvider> makeApiKeyProvider() const;
  std::shared_ptr<ApiKeyService> makeApiKeyService() const;
  std::shared_ptr<CreateApiKeyAdapter> makeCreateApiKeyAdapter() const;
  std::shared_ptr<CreateApiKeyViewController> makeCreateApiKeyViewController() const;
  std::shared_ptr<DisplayPrivateKeyViewController> makeDisplayPrivateKeyViewController() const;
  // The list stores through the one key provider; its form and secret sheet are new at each opening.
  std::shared_ptr<ManageApiKeysViewController> makeManageApiKeysViewController() const;

 private:
  const ApiKeyInputs in_;
  LazyMember<ApiKeyProvider> apiKeyProvider_;
};

}  // namespace tavrine
