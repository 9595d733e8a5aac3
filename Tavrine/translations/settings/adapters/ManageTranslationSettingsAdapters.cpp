/*
 * Binds the shared settings list to three kinds of records. Each constructor hands the base its
 * schedulers, its provider, a config with the entity type, cell name and text keys for the "create
 * new" row, and a function that opens the provider's stream for an id. The status and tag lists
 * add nothing more, while the term list also replaces the search test.
 */
#include "Tavrine/translations/settings/adapters/ManageTranslationSettingsAdapters.h"

#include "Tavrine/ui_kit/SearchMatching.h"

namespace tavrine {

namespace rx = platform::rx;

// The provider is used twice in this argument list, by the base and by the stream function's
// capture, so it is passed as a copy. Moving it could leave the capture empty, because the order
// in which arguments are evaluated is not fixed.
ManageStatusAdapter::ManageStatusAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<StatusProvider2> provider,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::translationStatus, "StatusCell", "create_a_new_status_title",
                                             "create_a_new_status_body", false},
                          [provider](const std::string& projectId) { return provider->entityStreamForStatuses(projectId); }) {}

ManageTagsAdapter::ManageTagsAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                     std::shared_ptr<TagProvider2> provider,
                                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                     std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::tag, "TagCell", "create_a_new_tag_title",
                                             "create_a_new_tag_body", false},
                          [provider](const std::string& projectId) { return provider->entityStreamForTags(projectId); }) {}

// Unlike the other two, this stream is opened with an organisation id, and the last config flag is
// true.
ManageTermsAdapter::ManageTermsAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                       std::shared_ptr<TermProvider2> provider,
                                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                       std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::term, "TermCell", "create_a_new_term_title",
                                             "create_a_new_term_body", true},
                          [provider](const std::string& orgId) { return provider->entityStreamForTerms(orgId); }) {}

// Tests from the cheapest texts to the longest list and stops at the first hit.
bool ManageTermsAdapter::entity(const TermViewModel& term, const std::string& word) const {
  if (localizedCaseInsensitiveContains(term.name, word) || localizedCaseInsensitiveContains(term.description, word))
    return true;
  // Rows left on a term that is no longer translatable must not produce hits: "Panier" finds a
  // term named "Basket" only while its translatable flag is set.
  if (!term.translatable) return false;
  // Translations marked deleted are passed over, so a removed word stops matching even while its
  // row is still in the list.
  for (const auto& t : term.translations)
    if (!t.isDeleted && localizedCaseInsensitiveContains(t.translation, word)) return true;
  return false;
}

ManageTagsAdapter::~ManageTagsAdapter() = default;

ManageTermsAdapter::~ManageTermsAdapter() = default;

ManageStatusAdapter::~ManageStatusAdapter() = default;

}  // namespace tavrine
