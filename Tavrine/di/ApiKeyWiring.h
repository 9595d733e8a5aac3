#pragma once
// The API keys' wiring, one for the factory (DIFactory::apiKeys()): the
// organisation's key records, the backend's key service, the keys list, the
// key form it opens and the sheet that shows a new key's secret once
// (ApiKeyScreenBuilders.cpp). The record provider is built on first read and
// kept; every other call builds anew.

#include <memory>

#include "Tavrine/di/LazyMember.h"

namespace tavrine {

class DIFactory;
class ApiKeyProvider;
class ApiKeyService;
class CreateApiKeyAdapter;
class CreateApiKeyViewController;
class DisplayPrivateKeyViewController;
class ManageApiKeysViewController;

class ApiKeyWiring final {
 public:
  const std::shared_ptr<ApiKeyProvider>& apiKeyProvider() const;
  std::shared_ptr<ApiKeyProvider> makeApiKeyProvider() const;
  std::shared_ptr<ApiKeyService> makeApiKeyService() const;
  std::shared_ptr<CreateApiKeyAdapter> makeCreateApiKeyAdapter() const;
  std::shared_ptr<CreateApiKeyViewController> makeCreateApiKeyViewController() const;
  std::shared_ptr<DisplayPrivateKeyViewController> makeDisplayPrivateKeyViewController() const;
  // The list stores through the one key provider; its form and secret sheet are new at each opening.
  std::shared_ptr<ManageApiKeysViewController> makeManageApiKeysViewController() const;

 private:
  friend class DIFactory;
  explicit ApiKeyWiring(const DIFactory& factory) : factory_(factory) {}
  std::weak_ptr<const ApiKeyWiring> weakSelf() const;

  const DIFactory& factory_;
  LazyMember<ApiKeyProvider> apiKeyProvider_;
};

}  // namespace tavrine
