/*
 * Builds the two project-scoped lists on top of SettingsListAdapter: each constructor supplies the
 * cell identifier, the text keys of the "create new" card and the stream that yields a project's
 * records. Loading, narrowing by workflow and restoring the selection then run in the base once
 * bind is called. Platforms take their own path for deletion, while features keep the inherited
 * one.
 */
#include "Tavrine/settings/adapters/ManageSettingsAdapters.h"

namespace tavrine {

namespace rx = platform::rx;

// provider is copied rather than moved because it is needed three times: by the base, by the
// stream lambda and by platformProvider. The last value of the config is scopedByOrganization;
// with false, the base hands the current project's id to the lambda.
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
  // The lambda captures a copy of the pointer instead of this, so the provider stays alive for a
  // deletion that outlasts the adapter.
  auto provider = platformProvider;
  runTransaction(platform.markedDeleted(signedInUser.id), TransactionMode::delete_, NavigationIntent::notApplicable,
                 [provider](const PlatformViewModel& p) { return provider->deletePlatform(p); });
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

ManagePlatformsAdapter::~ManagePlatformsAdapter() = default;

ManageFeaturesAdapter::~ManageFeaturesAdapter() = default;

}  // namespace tavrine
