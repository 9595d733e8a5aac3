/*
 * Fills the settings lists of statuses, tags and terms on top of a shared list adapter. Each
 * constructor gives that base its entity type, cell name, create-card text keys and a function
 * that opens the entity stream for an id. When a cell is to be shown, configureCell fixes the card
 * and record types and passes the work to one shared template, which also fills the create-new
 * card. The cards get the adapter back as a weak delegate. Terms bring their own search match as
 * well.
 */
#include "Tavrine/translations/settings/ManageTranslationSettingsAdapters.h"

#include "Tavrine/translations/settings/StatusTagCells.h"
#include "Tavrine/translations/settings/TermCells.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// The create-new card, or else a record card of type Card.
template <typename Card, typename Record, typename Adapter, typename Configure>
void configureSettingsCell(const std::shared_ptr<Adapter>& me, platform::ui::CollectionViewCell& cell,
                           const platform::ui::AnyHashable& item, Configure configure) {
  // The cell's type picks the branch and the item's type is checked afterwards, so a cell paired
  // with an item of another type keeps its content instead of being filled from the wrong record.
  if (auto* card = dynamic_cast<Card*>(&cell)) {
    if (const auto* r = item.as<Record>()) configure(*card, *r);
  } else if (auto* add = dynamic_cast<CreateNewCCell*>(&cell)) {
    if (const auto* m = item.as<CreateNewViewModel>()) {
      add->configure(*m);
      // The card gets a weak reference, so a cell that outlives the list does not keep the adapter
      // alive.
      add->delegate = std::weak_ptr<CreateNewEntityDelegate>(me);
    }
  }
}

}  // namespace

// The provider is copied, not moved like the other arguments, because the lambda captures it too.
// The order in which arguments are evaluated is unspecified, so a move could leave the lambda
// holding null.
ManageStatusAdapter::ManageStatusAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<StatusProvider2> provider,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::translationStatus, "StatusCell", "create_a_new_status_title",
                                             "create_a_new_status_body", false},
                          [provider](const std::string& projectId) { return provider->entityStreamForStatuses(projectId); }) {}

// Needs an adapter owned by a shared_ptr, since shared_from_this throws otherwise. The lambda may
// capture by reference because the helper calls it before returning and does not store it.
void ManageStatusAdapter::configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) {
  auto me = std::static_pointer_cast<ManageStatusAdapter>(shared_from_this());
  configureSettingsCell<StatusCell, StatusViewModel>(me, cell, item, [&](StatusCell& c, const StatusViewModel& s) {
    c.configure(s, cardState(s), std::weak_ptr<EntityInteractionDelegate2>(me));
  });
}

ManageTagsAdapter::ManageTagsAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                     std::shared_ptr<TagProvider2> provider,
                                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                     std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::tag, "TagCell", "create_a_new_tag_title",
                                             "create_a_new_tag_body", false},
                          [provider](const std::string& projectId) { return provider->entityStreamForTags(projectId); }) {}

void ManageTagsAdapter::configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) {
  auto me = std::static_pointer_cast<ManageTagsAdapter>(shared_from_this());
  configureSettingsCell<TagCell, TagViewModel>(me, cell, item, [&](TagCell& c, const TagViewModel& t) {
    // The organisation's tagsHaveColors flag is read at each fill and goes into the card state,
    // which the status and term cards build from the record alone.
    c.configure(t, cardState(t, currentOrg.tagsHaveColors), std::weak_ptr<EntityInteractionDelegate2>(me));
  });
}

// The stream is asked for with an organisation id, where statuses and tags use a project id. The
// last flag of the config is true here and false for the other two.
ManageTermsAdapter::ManageTermsAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                       std::shared_ptr<TermProvider2> provider,
                                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                       std::shared_ptr<PermissionResolver> permissionResolver)
    : SettingsListAdapter(std::move(genericScheduler), std::move(networkScheduler), provider,
                          std::move(userSettingsProvider), std::move(permissionResolver),
                          SettingsListConfig{EntityType::term, "TermCell", "create_a_new_term_title",
                                             "create_a_new_term_body", true},
                          [provider](const std::string& orgId) { return provider->entityStreamForTerms(orgId); }) {}

// Tries the name and description first, then the translations. With the name "Invoice" and a live
// translation "Rechnung", the word "rech" matches through the translation while the term is
// translatable, and does not match once it is not.
bool ManageTermsAdapter::entity(const TermViewModel& term, const std::string& word) const {
  if (localizedCaseInsensitiveContains(term.name, word) || localizedCaseInsensitiveContains(term.description, word))
    return true;
  // A record may still carry translations while its flag is off; this keeps them from producing a
  // match.
  if (!term.translatable) return false;
  for (const auto& t : term.translations)
    if (!t.isDeleted && localizedCaseInsensitiveContains(t.translation, word)) return true;
  return false;
}

void ManageTermsAdapter::configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) {
  auto me = std::static_pointer_cast<ManageTermsAdapter>(shared_from_this());
  configureSettingsCell<TermCell, TermViewModel>(me, cell, item, [&](TermCell& c, const TermViewModel& t) {
    c.configure(t, cardState(t), std::weak_ptr<EntityInteractionDelegate2>(me));
  });
}

ManageTagsAdapter::~ManageTagsAdapter() = default;

ManageTermsAdapter::~ManageTermsAdapter() = default;

ManageStatusAdapter::~ManageStatusAdapter() = default;

}  // namespace tavrine
