#pragma once
// The keys list of the current organisation: a header row while keys are shown,
// one row per key (revoked keys included, without actions) and, for writers, a
// create card. Inspecting and creating ask the screen to open the key form;
// revoking hands the revoked copy to the screen for confirmation, and the
// confirmed copy is saved (a key is never removed). Records come from the
// provider as it lists them; the adapter neither sorts nor filters.
//
// Threads as BaseViewAdapter2. Create with std::make_shared.

#include <atomic>
#include <memory>

#include "Tavrine/api_keys/ApiKeyProvider.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"


namespace tavrine {

class ApiKeyCellDelegate {
 public:
  virtual ~ApiKeyCellDelegate() = default;
  virtual void inspectApiKey(const ApiKeyViewModel& key) = 0;
  virtual void revokeApiKey(const ApiKeyViewModel& key) = 0;
};

// The header row's item.
struct ApiKeysHeaderItem {
  std::string id = "iufh982732hfn-1,c@";
  bool operator==(const ApiKeysHeaderItem&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ApiKeysHeaderItem> {
  std::size_t operator()(const tavrine::ApiKeysHeaderItem& h) const noexcept { return std::hash<std::string>()(h.id); }
};

namespace tavrine {

class ManageApiKeysAdapter : public BaseViewAdapter2<ApiKeyDbModel, ApiKeyViewModel, ManageApiKeysSection>,
                             public ApiKeyCellDelegate {
 public:
  ManageApiKeysAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<ApiKeyProvider> apiKeyProvider,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~ManageApiKeysAdapter() override;

  const std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  const std::shared_ptr<ApiKeyProvider> apiKeyProvider;

  EntityType entityType() const override { return EntityType::apiKey; }
  bool editsInInspectorOnMac() const override { return editorInInspector; }
  std::atomic<bool> editorInInspector{false};  // set by the screen

  void bind() override;
  std::vector<AnyHashable> items(ManageApiKeysSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  platform::rx::Observable<std::vector<ApiKeyViewModel>> primaryQuery(bool forceRefresh) override;
  // A key "deleted" from its form is saved revoked, never removed.
  void deleteEntity(const ApiKeyViewModel& key) override;

  void inspectApiKey(const ApiKeyViewModel& key) override;
  void revokeApiKey(const ApiKeyViewModel& key) override;
  // The revoked copy of a key, by the signed-in user, now.
  ApiKeyViewModel revokedCopy(const ApiKeyViewModel& key) const;
  // The payload that saves a confirmed revocation.
  static EntityPayload revocationPayload(const ApiKeyViewModel& revoked);
  CreateNewViewModel createNewCard() const;
  void takeList(const std::vector<ApiKeyViewModel>& keys);
};

}  // namespace tavrine
