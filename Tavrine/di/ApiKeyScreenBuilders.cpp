// The API keys' wiring: the key records and service, the organisation's keys
// list, the key form it opens and the sheet that shows a new key's secret once.

#include "Tavrine/api_keys/ApiKeyProvider.h"
#include "Tavrine/api_keys/ApiKeyService.h"
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/ApiKeyWiring.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ProviderParts.h"
#include "platform/rx/ops/Transform.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens apiKeyScreensCatalogued{
    {"api-keys", &ManageApiKeysViewController::staticMetaObject},
    {"api-key-form", &CreateApiKeyViewController::staticMetaObject},
    {"api-key-secret", &DisplayPrivateKeyViewController::staticMetaObject},
};

}  // namespace

const ApiKeyWiring& DIFactory::apiKeys() const {
  return *apiKeys_.get([this] { return std::shared_ptr<ApiKeyWiring>(new ApiKeyWiring(*this)); });
}

std::weak_ptr<const ApiKeyWiring> ApiKeyWiring::weakSelf() const {
  return std::shared_ptr<const ApiKeyWiring>(factory_.shared_from_this(), this);
}

std::shared_ptr<ApiKeyProvider> ApiKeyWiring::makeApiKeyProvider() const {
  const auto& f = factory_;
  return std::make_shared<ApiKeyProvider>(f.networkQueue, f.networkScheduler,
                                          provider_parts::referenceOf(f.firestoreReference, f.firestoreReference->apiKeyReference),
                                          f.remoteSync);
}

const std::shared_ptr<ApiKeyProvider>& ApiKeyWiring::apiKeyProvider() const {
  return apiKeyProvider_.get([this] { return makeApiKeyProvider(); });
}

std::shared_ptr<ApiKeyService> ApiKeyWiring::makeApiKeyService() const {
  return std::make_shared<ApiKeyServiceImpl>(factory_.makeBackendCall());
}

std::shared_ptr<CreateApiKeyAdapter> ApiKeyWiring::makeCreateApiKeyAdapter() const {
  return std::make_shared<CreateApiKeyAdapter>(factory_.genericScheduler, factory_.networkScheduler, factory_.account.permissionResolver,
                                               factory_.account.userSettingsProvider, factory_.account.entityIdGenerator,
                                               makeApiKeyService(),
                                               revokeLateApiKeys(apiKeyProvider(), factory_.account.userSettingsProvider));
}

std::shared_ptr<CreateApiKeyViewController> ApiKeyWiring::makeCreateApiKeyViewController() const {
  return std::make_shared<CreateApiKeyViewController>(factory_.genericScheduler, makeCreateApiKeyAdapter());
}

std::shared_ptr<DisplayPrivateKeyViewController> ApiKeyWiring::makeDisplayPrivateKeyViewController() const {
  return std::make_shared<DisplayPrivateKeyViewController>(factory_.genericScheduler);
}

std::shared_ptr<ManageApiKeysViewController> ApiKeyWiring::makeManageApiKeysViewController() const {
  auto adapter = std::make_shared<ManageApiKeysAdapter>(factory_.genericScheduler, factory_.networkScheduler, apiKeyProvider(),
                                                        factory_.account.userSettingsProvider, factory_.account.permissionResolver,
                                                        factory_.account.entityIdGenerator);
  auto weak = weakSelf();
  return std::make_shared<ManageApiKeysViewController>(
      factory_.genericScheduler, adapter,
      [weak]() -> std::shared_ptr<CreateApiKeyViewController> {
        auto f = weak.lock();
        return f ? f->makeCreateApiKeyViewController() : nullptr;
      },
      [weak]() -> std::shared_ptr<DisplayPrivateKeyViewController> {
        auto f = weak.lock();
        return f ? f->makeDisplayPrivateKeyViewController() : nullptr;
      });
}

}  // namespace tavrine
