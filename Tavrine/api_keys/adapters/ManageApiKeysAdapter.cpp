/*
 * Feeds the organisation's API keys into a sectioned list and passes on requests to open or revoke
 * one. After bind, each ready signal starts the key query, its lists go through takeList, and
 * items builds the rows from what takeList stored. Revoking keeps the record: a copy with
 * isRevoked set is what goes out.
 */
#include "Tavrine/api_keys/adapters/ManageApiKeysAdapter.h"

#include "Tavrine/settings/SettingsRows.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using KeysSection = ManageApiKeysSection;

// The provider is copied for the base and moved only into apiKeyProvider. Bases are initialised
// before members, so moving it in the base call would leave the member null.
ManageApiKeysAdapter::ManageApiKeysAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<ApiKeyProvider> provider,
                                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                           std::shared_ptr<PermissionResolver> permissionResolver,
                                           std::shared_ptr<EntityIdGenerator> ids)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), provider,
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      entityIdGenerator(std::move(ids)),
      apiKeyProvider(std::move(provider)) {}

rx::Observable<std::vector<ApiKeyViewModel>> ManageApiKeysAdapter::primaryQuery(bool) {
  const std::string orgId = currentOrg.id;
  // An id that is empty or only white space, such as "  ", is not queried. One empty list is
  // emitted instead, so takeList still runs and the view reloads without keys.
  if (orgId.find_first_not_of(" \t\r\n") == std::string::npos)
    return rx::Observable<std::vector<ApiKeyViewModel>>::just({});
  return apiKeyProvider->entityStreamOrgId(orgId);
}

void ManageApiKeysAdapter::bind() {
  BaseViewAdapter2::bind();
  auto weak = std::weak_ptr<ManageApiKeysAdapter>(std::static_pointer_cast<ManageApiKeysAdapter>(shared_from_this()));
  using Keys = std::vector<ApiKeyViewModel>;
  formReadySubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) {
        auto self = weak.lock();
        // With the adapter gone there is nothing to list; never() emits nothing, where an empty
        // list would count as a result.
        if (!self) return rx::Observable<Keys>::never();
        return self->primaryQuery(false).observeOn(self->networkScheduler);
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const Keys& keys) {
        if (auto self = weak.lock()) self->takeList(keys);
      })
      .disposed(disposeBag);
  // A saved key shows as selected.
  entityModificationSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const EntityPayload& payload) {
        auto self = weak.lock();
        // The emptiness check guards front(), which is undefined on an empty container. Payloads
        // of other modes, deletions among them, select nothing.
        if (!self || payload.transactionMode != TransactionMode::createOrUpdate || payload.data.empty()) return;
        // as gives a null pointer when the payload holds another type, so such payloads are passed
        // over.
        if (const auto* key = payload.data.front().as<ApiKeyViewModel>()) {
          self->areSelectionsRestored = false;
          self->activeItemIds->add(key->id);
        }
      })
      .disposed(disposeBag);
}

void ManageApiKeysAdapter::takeList(const std::vector<ApiKeyViewModel>& keys) {
  setPrimaryEntities(keys);
  // Has to be stored before the reload is announced, because items reads this list.
  filteredEntityList = keys;
  bool animated = true;
  // The first list appears without animation and clears the flag, so the relay gets false once and
  // true for each list after it.
  if (isInitialLoad) {
    isInitialLoad = false;
    animated = false;
  }
  reloadDataRelay.accept(animated);
}

CreateNewViewModel ManageApiKeysAdapter::createNewCard() const {
  return CreateNewViewModel{localized("create_a_new_api_key_title"), "icon_create_new",
                            localized("create_a_new_api_key_body"), EntityType::apiKey, std::nullopt, false};
}

std::vector<platform::ui::AnyHashable> ManageApiKeysAdapter::items(KeysSection section) {
  std::vector<AnyHashable> rows;
  switch (section) {
    case KeysSection::apiKeysTitle:
      // The title goes with the keys: an empty list hides it, leaving at most the create card.
      if (!filteredEntityList.empty()) rows.emplace_back(ApiKeysHeaderItem{});
      break;
    case KeysSection::apiKeys:
      for (const auto& key : filteredEntityList) rows.emplace_back(key);
      break;
    case KeysSection::createNewApiKey:
      // Keys are the organisation's: the card asks the organisation's rule, as the backend does.
      if (canUserEditEntity && workflow_ != ViewWorkflow::filterCreation &&
          permissionResolver->canWriteInOrg(EntityType::apiKey, currentOrg.id))
        rows.emplace_back(createNewCard());
      break;
  }
  return rows;
}

std::string ManageApiKeysAdapter::reuseIdentifier(IndexPath path) const {
  // Uses bare section numbers where items uses the enumerators, so a reordering of
  // ManageApiKeysSection has to be repeated here by hand.
  switch (path.section) {
    case 0: return "ApiKeyHeaderCell";
    case 1: return "ApiKeyCell";
    default: return "CreateNewCCell";
  }
}

// Deleting a key means saving it as revoked; the caller's key is left unchanged because the flag
// is set on a copy.
void ManageApiKeysAdapter::deleteEntity(const ApiKeyViewModel& key) {
  ApiKeyViewModel revoked = key;
  revoked.isRevoked = true;
  performTransaction(revoked, NavigationIntent::notApplicable);
}

void ManageApiKeysAdapter::inspectApiKey(const ApiKeyViewModel& key) {
  didIndicateToCreateOrEditEntity.accept({key, nullptr});
}

// The id and creation data are kept, so the copy still names the same key, while the modification
// fields record who revoked it and when.
ApiKeyViewModel ManageApiKeysAdapter::revokedCopy(const ApiKeyViewModel& key) const {
  ApiKeyViewModel copy = key;
  copy.isRevoked = true;
  copy.modifiedDate = platform::docdb::Timestamp::now();
  copy.modifiedBy = signedInUser.id;
  return copy;
}

// Only announces the wish, with the revoked copy ready to store; nothing is written here.
void ManageApiKeysAdapter::revokeApiKey(const ApiKeyViewModel& key) {
  didIndicateToDeleteEntity.accept({revokedCopy(key), nullptr});
}

// The mode is createOrUpdate and not delete_, since a revoked key remains as a record.
EntityPayload ManageApiKeysAdapter::revocationPayload(const ApiKeyViewModel& revoked) {
  return entityPayload(platform::ui::AnyHashable(revoked), EntityType::apiKey, TransactionMode::createOrUpdate);
}

ManageApiKeysAdapter::~ManageApiKeysAdapter() = default;

}  // namespace tavrine
