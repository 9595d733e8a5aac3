/*
 * Lists the organisations of the signed-in user, narrows them by a search and announces the one
 * picked. bind starts the stream; each new list is saved, checked for earlier selections and shown
 * by a reload. New lists, searches and picks are all handled on genericScheduler, where they share
 * filteredEntityList and the search flag. Row numbers refer to that filtered list, so a pick is
 * looked up there and not among the primary entities.
 */
#include "Tavrine/modules/organizations/adapters/OrgSwitcherAdapter.h"

#include <QStringList>
#include <cstdlib>
#include <tuple>

#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;

// No item is active at first; processOrganizations adds those whose ids were selected earlier.
OrgSwitcherAdapter::OrgSwitcherAdapter(
    rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
    std::shared_ptr<BaseProvider2<OrganizationDbModel, OrganizationViewModel>> organizationProvider,
    std::shared_ptr<UserSettingsProvider> userSettingsProvider, std::shared_ptr<PermissionResolver> permissionResolver,
    OrganizationSelectionStore store, std::shared_ptr<const TextHighlighter> textHighlighter,
    std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), std::move(organizationProvider),
                       std::move(userSettingsProvider), std::move(permissionResolver),
                       std::make_shared<ActiveItemContainer>(std::set<std::string>{}, false)),
      store(std::move(store)),
      textHighlighter(std::move(textHighlighter)),
      phoneNumberPresenter(std::move(phoneNumberPresenter)) {}

void OrgSwitcherAdapter::bind() {
  BaseViewAdapter2::bind();
  using Pair = std::tuple<UserViewModel, std::vector<OrganizationViewModel>>;
  // shared_from_this needs an adapter already owned by a shared_ptr, so bind cannot be called from
  // a constructor. The weak pointer keeps the subscription in disposeBag from holding the adapter
  // alive.
  std::weak_ptr<OrgSwitcherAdapter> weak = std::static_pointer_cast<OrgSwitcherAdapter>(shared_from_this());
  // The list needs the signed-in user only: a user without a selected
  // project (a new account has none) never makes the base ready.
  userSettingsProvider->signedInUser()
      .take(1)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const UserViewModel& user) -> rx::Observable<Pair> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Pair>::empty();
        // Sent before the organisations are requested, so the name does not wait for the list.
        self->signedInUserNameRelay.accept(user.contactLabel(*self->phoneNumberPresenter));
        // The user travels with each list because processOrganizations compares the creator's id
        // with it. One user is taken, but that user's organisations keep streaming.
        return self->primaryDataProvider->entityStreamUserId(user.id)
            .observeOn(self->networkScheduler)
            .map([user](const std::vector<OrganizationViewModel>& organizations) { return Pair{user, organizations}; });
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const Pair& pair) {
        if (auto self = weak.lock()) self->receiveOrganizations(std::get<0>(pair), std::get<1>(pair));
      })
      .disposed(disposeBag);
}

// The reload comes last, so its receivers find the new list already in place.
void OrgSwitcherAdapter::receiveOrganizations(const UserViewModel& user,
                                              const std::vector<OrganizationViewModel>& organizations) {
  if (store.saveAllOrganizations) store.saveAllOrganizations(organizations);
  processOrganizations(user, organizations);
  reloadDataRelay.accept(false);
}

// Being a member does not count against adding an organisation, having created one does. For user
// u1, a list of A by u2 and B by u1 gives false; A alone, or an empty list, gives true.
void OrgSwitcherAdapter::processOrganizations(const UserViewModel& user,
                                              const std::vector<OrganizationViewModel>& organizations) {
  bool createdOne = false;
  for (std::size_t i = 0; i < organizations.size(); ++i) {
    const auto& organization = organizations[i];
    if (organization.createdBy == user.id) createdOne = true;
    if (previouslySelectedEntityIds.count(organization.id)) {
      activeItemIds->add(organization.id);
      indexPathsToRestoreSelections.insert(IndexPath{0, static_cast<int>(i)});
    }
  }
  canUserAddAnotherOrg.accept(!createdOne);
  setPrimaryEntities(organizations);
  // During a search the shown rows stay as they are; the next applyWithSearchQuery works from the
  // new primary entities.
  if (!isInSearchMode) filteredEntityList = organizations;
}

std::vector<platform::ui::AnyHashable> OrgSwitcherAdapter::items(OrgSwitcherSection) {
  std::vector<AnyHashable> out;
  out.reserve(filteredEntityList.size());
  for (const auto& organization : filteredEntityList) out.emplace_back(organization);
  return out;
}

std::string OrgSwitcherAdapter::reuseIdentifier(IndexPath path) const {
  if (path.section != 0) std::abort();  // the switcher has one section
  return cellReuseIdentifier;
}

// A search result may carry a highlighted copy of the name; without one the plain name is used.
std::string OrgSwitcherAdapter::displayedName(const OrganizationViewModel& organization) {
  return organization.highlightedText.string.empty() ? organization.name : organization.highlightedText.string;
}

// One matching term is enough: "acme lab" finds both "Acme" and "Lab One". The search goes through
// the primary entities and not the last results, so a shorter query brings rows back.
std::vector<OrganizationViewModel> OrgSwitcherAdapter::searchResults(const std::string& query) const {
  const auto terms = splitAtSingleSpaces(trimSpacesAndTabs(query));
  QStringList qterms;
  for (const auto& term : terms)
    if (!term.empty()) qterms.append(QString::fromStdString(term));
  std::vector<OrganizationViewModel> found;
  for (const auto& organization : primaryEntities()) {
    bool matches = false;
    for (const auto& term : terms)
      if (!term.empty() && localizedCaseInsensitiveContains(organization.name, term)) matches = true;
    if (!matches) continue;
    // The highlight is put on a copy, so the primary entities keep their own text for when the
    // search ends.
    OrganizationViewModel highlighted = organization;
    if (textHighlighter)
      highlighted.highlightedText =
          toAttributedText(textHighlighter->highlight(QString::fromStdString(organization.name), qterms));
    found.push_back(std::move(highlighted));
  }
  return found;
}

void OrgSwitcherAdapter::applyWithSearchQuery(const std::string& query) {
  std::weak_ptr<OrgSwitcherAdapter> weak = std::static_pointer_cast<OrgSwitcherAdapter>(shared_from_this());
  genericScheduler->schedule([weak, query] {
    auto self = weak.lock();
    if (!self) return;
    // A query of spaces and tabs counts as none and brings the full list back.
    if (!trimSpacesAndTabs(query).empty()) {
      self->isInSearchMode = true;
      self->filteredEntityList = self->searchResults(query);
    } else {
      self->isInSearchMode = false;
      self->filteredEntityList = self->primaryEntities();
    }
    // The paths are positions in the list just replaced, so they are rebuilt. An active
    // organisation in row 3 of the full list that is the second match moves from item 3 to item 1.
    self->indexPathsToRestoreSelections.clear();
    for (std::size_t i = 0; i < self->filteredEntityList.size(); ++i)
      if (self->activeItemIds->contains(self->filteredEntityList[i].id))
        self->indexPathsToRestoreSelections.insert(IndexPath{0, static_cast<int>(i)});
    // Lowered before the reload is announced, so that receivers find the flag and the new paths
    // together.
    self->areSelectionsRestored = false;
    self->reloadDataRelay.accept(true);
  });
}

void OrgSwitcherAdapter::selectOrganization(IndexPath path) {
  std::weak_ptr<OrgSwitcherAdapter> weak = std::static_pointer_cast<OrgSwitcherAdapter>(shared_from_this());
  // The row is checked when the task runs, since a search or a new list may have shortened the
  // rows after the tap. A row out of range is ignored.
  genericScheduler->schedule([weak, path] {
    auto self = weak.lock();
    if (!self || path.section != 0 || path.item < 0 ||
        path.item >= static_cast<int>(self->filteredEntityList.size()))
      return;
    // A copy, so that the value stays valid if a callback leads to the list being replaced.
    const OrganizationViewModel organization = self->filteredEntityList[static_cast<std::size_t>(path.item)];
    self->activeItemIds->add(organization.id);
    // Saved before it is announced, so a subscriber to didSelectOrg runs after the save callback
    // has been called.
    if (self->store.saveSelectedOrganization) self->store.saveSelectedOrganization(organization);
    self->didSelectOrg.accept(organization);
  });
}

OrgSwitcherAdapter::~OrgSwitcherAdapter() = default;

}  // namespace tavrine
