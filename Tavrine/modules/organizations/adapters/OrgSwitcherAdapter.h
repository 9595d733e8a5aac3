#pragma once
// The list behind the organisation switcher: the organisations in which the
// signed-in user has an accepted membership (sorted by name), searchable by
// the words of the search text with the matches highlighted; whether the
// user may create another organisation (not when one of the listed ones is
// theirs); the user's contact label for the footnote; and the chosen
// organisation, stored as the selected one and published on didSelectOrg.
//
// Loading starts with the first signed-in user of the settings. The full
// list, the visible list and the search mode live on genericScheduler: list
// deliveries, search texts and row selections are all handled there.
// Create with std::make_shared.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"


namespace tavrine {

class PhoneNumberPresenter;
class TextHighlighter;

// A row of the switcher; the screen's cell implements it.
class OrganizationRowCell {
 public:
  virtual ~OrganizationRowCell() = default;
  virtual void configure(const OrganizationViewModel& organization) = 0;
};

// What the switcher writes to the user settings.
struct OrganizationSelectionStore {
  std::function<void(const OrganizationViewModel&)> saveSelectedOrganization;
  std::function<void(const std::vector<OrganizationViewModel>&)> saveAllOrganizations;
};

class OrgSwitcherAdapter : public BaseViewAdapter2<OrganizationDbModel, OrganizationViewModel, OrgSwitcherSection> {
 public:
  static constexpr const char* cellReuseIdentifier = "SideMenuSelectorCell";

  // `organizationProvider` answers entityStreamUserId with the organisations of
  // the user's accepted memberships (OrganizationProvider2 does).
  OrgSwitcherAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                     std::shared_ptr<BaseProvider2<OrganizationDbModel, OrganizationViewModel>> organizationProvider,
                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                     std::shared_ptr<PermissionResolver> permissionResolver, OrganizationSelectionStore store,
                     std::shared_ptr<const TextHighlighter> textHighlighter,
                     std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter);
  ~OrgSwitcherAdapter() override;

  const OrganizationSelectionStore store;
  const std::shared_ptr<const TextHighlighter> textHighlighter;
  const std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter;

  const platform::rx::PublishRelay<OrganizationViewModel> didSelectOrg;
  const platform::rx::PublishRelay<bool> canUserAddAnotherOrg;
  const platform::rx::BehaviorRelay<std::string> signedInUserNameRelay{std::string()};

  EntityType entityType() const override { return EntityType::organization; }
  bool usesCollectionView() const override { return false; }
  void bind() override;
  std::vector<AnyHashable> items(OrgSwitcherSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  // From the screen's search, on any thread; handled on genericScheduler.
  void applyWithSearchQuery(const std::string& query) override;
  // A tapped row (main thread): the organisation of the visible row is stored
  // as the selected one and published.
  void selectOrganization(IndexPath path);
  bool shouldHighlightRow(IndexPath) const { return true; }

  // The name a row shows: the highlighted text when there is one.
  static std::string displayedName(const OrganizationViewModel& organization);
  // The organisations whose name holds at least one of the words of the
  // trimmed search text (split at single spaces), highlighted.
  std::vector<OrganizationViewModel> searchResults(const std::string& query) const;

  // Steps of the loading, on genericScheduler.
  void receiveOrganizations(const UserViewModel& user, const std::vector<OrganizationViewModel>& organizations);
  void processOrganizations(const UserViewModel& user, const std::vector<OrganizationViewModel>& organizations);
};

}  // namespace tavrine
