#pragma once
// The API-key form: a new key's name and scopes, or an existing key shown
// read-only (name, prefix, scopes). Saving asks the backend for the key pair;
// the record built from the answer goes out on entityModificationRelay for the
// keys list to store, and the answer itself (with the secret) only on
// displayPrivateKeyRelay, for the screen that shows it once. The form never
// writes the database.
//
// Threads: the cells call in on the GUI thread, the creation runs on the
// network scheduler; the form values sit behind one lock. Create with make_shared.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/api_keys/ApiKeyRecords.h"
#include "Tavrine/api_keys/ApiKeyService.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/scope/FieldsFormAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class ApiKeyProvider;

// The form's handler of late key pairs: a pair that came after the form gave up
// exists at the backend, so its record is written revoked, in the selected
// organisation by the signed-in user, and nobody can use a key nobody has seen.
LateApiKeyHandler revokeLateApiKeys(std::shared_ptr<ApiKeyProvider> provider,
                                    std::shared_ptr<UserSettingsProvider> settings);

// What the user typed; the form reads and writes it under its lock.
struct ApiKeyFormFields {
  std::string name;
  std::vector<ApiAccessScope> scopes;
};

class CreateApiKeyAdapter : public FieldsFormAdapter<ApiKeyViewModel, CreateApiKeySection, ApiKeyFormFields>,
                            public EntityNameDelegate,
                            public IdentifiableOptionWithNameDelegate,
                            public HeaderInfoDelegate {
 public:
  CreateApiKeyAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<PermissionResolver> permissionResolver,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<EntityIdGenerator> entityIdGenerator, std::shared_ptr<ApiKeyService> apiKeyService,
                      LateApiKeyHandler lateAnswer = {});
  ~CreateApiKeyAdapter() override;

  const std::shared_ptr<ApiKeyService> apiKeyService;
  // Gets a key pair whose answer came after the form gave up, to revoke it.
  const LateApiKeyHandler lateAnswer;
  const platform::rx::PublishRelay<CreateApiKeyResponse> displayPrivateKeyRelay;
  std::chrono::milliseconds creationLimit{std::chrono::seconds(60)};

  std::string formApiKeyName() const;
  std::vector<ApiAccessScope> formSelectedScopes() const;

  // The key to show (none: a new one); `reload` when an open form is reused.
  void configure(const std::optional<ApiKeyViewModel>& key, bool reload);
  ApiKeyViewModel makeApiKey(bool isRevoked);
  void createKey();
  void requestKeyDeletion();
  static std::string prefixOf(const std::string& id) { return id.substr(0, 6); }

  // ---- the form framework
  EntityType entityType() const override { return EntityType::apiKey; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateApiKeySection::saveApiKey), 0};
  }
  void bindForm() override;
  PermissionAwareEntity resolvePermissions(const OrganizationViewModel& org, const ProjectViewModel& project) override;
  std::vector<AnyHashable> items(CreateApiKeySection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void saveEntity() override { createKey(); }
  void deleteEntity() override { requestKeyDeletion(); }
  void restoreSelections();

  // ---- the cells
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didSelectOption(const IdentifiableOptionWithName& option) override;
  void didDeselectOption(const IdentifiableOptionWithName& option) override;
  void didRequestInfo(const IdentifiableOptionWithName& option) override;
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) override;
  void didTapOnSectionButton(int) override {}

 private:
  using Fields = ApiKeyFormFields;
  std::shared_ptr<CreateApiKeyAdapter> self();
};

// A scope as an option row offers it.
IdentifiableOptionWithName apiScopeOption(ApiAccessScope scope);

}  // namespace tavrine
