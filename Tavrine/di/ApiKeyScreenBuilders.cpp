// The API keys' wiring: the key records and service, the organisation's keys
// list, the key form it opens and the sheet that shows a new key's secret once.

#include "Tavrine/api_keys/ApiKeyProvider.h"
#include "Tavrine/api_keys/ApiKeyService.h"
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/ApiKeyWiring.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/backend/BackendCall.h"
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

ApiKeyInputs DIFactory::apiKeyInputs() const {
  ApiKeyInputs in;
  // Weak, because the factory keeps the wiring and the wiring keeps these inputs; a strong pointer
  // here would be a cycle that never frees either.
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.networkQueue = networkQueue;
  in.database = firestoreReference;
  in.remoteSync = remoteSync;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  // The factory outlives its wiring: the builder is read through it.
  in.makeBackendCall = [this] { return makeBackendCall(); };
  return in;
}

// Builds the wiring on the first read and returns the same one afterwards. The reference is good
// only as long as the factory lives.
const ApiKeyWiring& DIFactory::apiKeys() const {
  return *apiKeys_.get([this] { return std::make_shared<ApiKeyWiring>(apiKeyInputs()); });
}

// The base is initialised before the member, so `owner` is read before `inputs` is moved from.
ApiKeyWiring::ApiKeyWiring(ApiKeyInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

std::shared_ptr<ApiKeyProvider> ApiKeyWiring::makeApiKeyProvider() const {
  // Dereferences the database, so it must be set by the time the first provider is built, though
  // not yet when the wiring is constructed.
  return std::make_shared<ApiKeyProvider>(in_.networkQueue, in_.networkScheduler,
                                          provider_parts::referenceOf(in_.database, in_.database->apiKeyReference),
                                          in_.remoteSync);
}

// The list and the key forms share this provider, while makeApiKeyProvider() gives a separate one
// at each call.
const std::shared_ptr<ApiKeyProvider>& ApiKeyWiring::apiKeyProvider() const {
  return apiKeyProvider_.get([this] { return makeApiKeyProvider(); });
}

std::shared_ptr<ApiKeyService> ApiKeyWiring::makeApiKeyService() const {
  // Asks for a new backend call each time, so two key forms mean two calls of makeBackendCall. An
  // empty function would throw here.
  return std::make_shared<ApiKeyServiceImpl>(in_.makeBackendCall());
}

std::shared_ptr<CreateApiKeyAdapter> ApiKeyWiring::makeCreateApiKeyAdapter() const {
  // The late-answer handler gets the kept provider, not a new one, so it works on the same
  // provider as the list.
  return std::make_shared<CreateApiKeyAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                               in_.listSettings, in_.entityIdGenerator, makeApiKeyService(),
                                               revokeLateApiKeys(apiKeyProvider(), in_.listSettings));
}

std::shared_ptr<CreateApiKeyViewController> ApiKeyWiring::makeCreateApiKeyViewController() const {
  return std::make_shared<CreateApiKeyViewController>(in_.genericScheduler, makeCreateApiKeyAdapter());
}

std::shared_ptr<DisplayPrivateKeyViewController> ApiKeyWiring::makeDisplayPrivateKeyViewController() const {
  return std::make_shared<DisplayPrivateKeyViewController>(in_.genericScheduler);
}

std::shared_ptr<ManageApiKeysViewController> ApiKeyWiring::makeManageApiKeysViewController() const {
  auto adapter = std::make_shared<ManageApiKeysAdapter>(in_.genericScheduler, in_.networkScheduler, apiKeyProvider(),
                                                        in_.listSettings, in_.listPermissions, in_.entityIdGenerator);
  // The list's two closures hold the wiring weakly, so an open list doesn't keep it alive by
  // itself. Once the wiring is gone they return null, and callers must expect that.
  auto weak = weakly();
  // Passed as closures that run at each opening: building the list creates no form and so makes no
  // backend call.
  return std::make_shared<ManageApiKeysViewController>(
      in_.genericScheduler, adapter,
      lazyRead(weak, &ApiKeyWiring::makeCreateApiKeyViewController),
      lazyRead(weak, &ApiKeyWiring::makeDisplayPrivateKeyViewController));
}

}  // namespace tavrine
