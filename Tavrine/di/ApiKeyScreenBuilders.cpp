// The factory's API-key screens: the organisation's keys list, the key form it
// opens and the sheet that shows a new key's secret once. Every call builds a
// new screen with a new adapter; the list stores through the one key provider.

#include "Tavrine/api_keys/ApiKeyProvider.h"
#include "Tavrine/api_keys/ApiKeyService.h"
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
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

std::shared_ptr<CreateApiKeyAdapter> DIFactory::makeCreateApiKeyAdapter() const {
  return std::make_shared<CreateApiKeyAdapter>(genericScheduler, networkScheduler, account.permissionResolver,
                                               account.userSettingsProvider, account.entityIdGenerator,
                                               makeApiKeyService(),
                                               revokeLateApiKeys(apiKeyProvider(), account.userSettingsProvider));
}

std::shared_ptr<CreateApiKeyViewController> DIFactory::makeCreateApiKeyViewController() const {
  return std::make_shared<CreateApiKeyViewController>(genericScheduler, makeCreateApiKeyAdapter());
}

std::shared_ptr<DisplayPrivateKeyViewController> DIFactory::makeDisplayPrivateKeyViewController() const {
  return std::make_shared<DisplayPrivateKeyViewController>(genericScheduler);
}

std::shared_ptr<ManageApiKeysViewController> DIFactory::makeManageApiKeysViewController() const {
  auto adapter = std::make_shared<ManageApiKeysAdapter>(genericScheduler, networkScheduler, apiKeyProvider(),
                                                        account.userSettingsProvider, account.permissionResolver,
                                                        account.entityIdGenerator);
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  return std::make_shared<ManageApiKeysViewController>(
      genericScheduler, adapter,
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
