/*
 * Connects the generic settings list to platforms and to features. Each constructor gives
 * SettingsListAdapter its entity type, cell name, texts for the create card and a function that
 * yields the entity stream of a project. When a cell is to be filled, configureCell picks the card
 * or the create card by the cell's real type and registers the adapter as its delegate. Deleting a
 * platform goes through the base's runTransaction with the provider's delete call.
 */
#include "Tavrine/settings/ManageSettingsAdapters.h"

#include "Tavrine/settings/FeatureCell.h"
#include "Tavrine/settings/PlatformCell.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"

namespace tavrine {

namespace rx = platform::rx;

// The provider is copied, not moved as the other arguments are, because it is needed three times:
// by the base, by the stream lambda and by platformProvider, which is initialised after the base.
ManagePlatformsAdapter::ManagePlatformsAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                               std::shared_ptr<PlatformProvider2> provider,
                                               std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                               std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::platform, "PlatformCell", "create_a_new_platform_title",
                                             "create_a_new_platform_body", false},
                          [provider](const std::string& projectId) { return provider->entityStreamProjectId(projectId); }),
      platformProvider(provider) {}

void ManagePlatformsAdapter::deleteEntity(const PlatformViewModel& platform) {
  // The lambda captures this local copy instead of the adapter, so it keeps the provider alive by
  // itself and never touches the adapter's members.
  auto provider = platformProvider;
  // The transaction receives a copy marked as deleted by the signed-in user, and that entity is
  // what the lambda passes to deletePlatform.
  runTransaction(platform.markedDeleted(signedInUser.id), TransactionMode::delete_, NavigationIntent::notApplicable,
                 [provider](const PlatformViewModel& p) { return provider->deletePlatform(p); });
}

void ManagePlatformsAdapter::configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) {
  // shared_from_this requires that a shared_ptr already owns the adapter; otherwise it throws.
  auto me = std::static_pointer_cast<ManagePlatformsAdapter>(shared_from_this());
  // Cell and item must agree in type. If they do not, the cell is left as it was, since neither
  // branch configures it.
  if (auto* card = dynamic_cast<PlatformCell*>(&cell)) {
    if (const auto* p = item.as<PlatformViewModel>())
      card->configure(*p, cardState(*p), std::weak_ptr<EntityInteractionDelegate2>(me));
  } else if (auto* add = dynamic_cast<CreateNewCCell*>(&cell)) {
    if (const auto* m = item.as<CreateNewViewModel>()) {
      add->configure(*m);
      // The delegate is weak, so a cell that stays around does not keep the adapter alive.
      add->delegate = std::weak_ptr<CreateNewEntityDelegate>(me);
    }
  }
}

ManageFeaturesAdapter::ManageFeaturesAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                             std::shared_ptr<FeatureProvider2> provider,
                                             std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                             std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::feature, "FeatureCell", "create_a_new_feature_title",
                                             "create_a_new_feature_body", false},
                          [provider](const std::string& projectId) { return provider->entityStreamProjectId(projectId); }) {}

// Works as the platform version does: the cell's type picks the branch, the item's type is checked
// before use, and both kinds of cell get only a weak reference to the adapter. It has the same
// need for shared ownership.
void ManageFeaturesAdapter::configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) {
  auto me = std::static_pointer_cast<ManageFeaturesAdapter>(shared_from_this());
  if (auto* card = dynamic_cast<FeatureCell*>(&cell)) {
    if (const auto* f = item.as<FeatureViewModel>())
      card->configure(*f, cardState(*f), std::weak_ptr<EntityInteractionDelegate2>(me));
  } else if (auto* add = dynamic_cast<CreateNewCCell*>(&cell)) {
    if (const auto* m = item.as<CreateNewViewModel>()) {
      add->configure(*m);
      add->delegate = std::weak_ptr<CreateNewEntityDelegate>(me);
    }
  }
}

// Defaulted out of line, so the members' destructors are instantiated in this source file.
ManagePlatformsAdapter::~ManagePlatformsAdapter() = default;

ManageFeaturesAdapter::~ManageFeaturesAdapter() = default;

}  // namespace tavrine
