/*
 * Turns the signed-in user's unanswered memberships into selectable rows and writes the answers
 * back when the form is saved. bindForm builds one stream that looks up, step by step, the
 * memberships, their organisations, the projects and the inviters' names; a change at an early
 * step restarts those after it. Each result ends in receiveRows, which stores the rows,
 * organisations and invitations together under stateMutex_ and updates the selection.
 * toggleInvitation changes that selection, and answerInvitations reads it to accept or decline
 * each stored invitation, so bindForm has to run first.
 */
#include "Tavrine/modules/members/adapters/PendingInvitationAdapter.h"

#include <cstdlib>
#include <tuple>

#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Memberships = std::vector<MembershipViewModel>;
using Links = std::vector<InviteOrgLink>;
using ProjectLinks = std::vector<InviteOrgProjectLink>;
using Rows = std::vector<PendingInviteViewModel>;
using Users = std::vector<UserViewModel>;

PendingInvitationAdapter::PendingInvitationAdapter(rx::SchedulerPtr genericScheduler,
                                                   rx::SchedulerPtr networkScheduler,
                                                   std::shared_ptr<PermissionResolver> permissionResolver,
                                                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                                   std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                                   std::shared_ptr<OrganizationProvider2> organizations,
                                                   std::shared_ptr<MembershipProvider2> memberships,
                                                   std::shared_ptr<ProjectProvider> projects,
                                                   InviterLookup inviterLookup)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      organizationProvider(std::move(organizations)),
      membershipProvider(std::move(memberships)),
      projectProvider(std::move(projects)),
      inviters(std::move(inviterLookup)) {}

// Returns a copy, so callers can walk the rows while a new delivery replaces them. It takes
// stateMutex_ itself and so must not be called with that lock held.
std::vector<PendingInviteViewModel> PendingInvitationAdapter::pendingInvites() const {
  platform::MutexLock lock(stateMutex_);
  return pendingInvites_;
}

std::vector<MembershipViewModel> PendingInvitationAdapter::originalInvitations() const {
  platform::MutexLock lock(stateMutex_);
  return originalInvitations_;
}

// Picks the invited project from the organisation's whole list: for projectId "p2" and projects
// p1, p2 and p3 it keeps p2. If the id is not in the list, projects stays empty and rows() makes
// no row. An owner's link has no projects either, but rows() handles that role separately.
InviteOrgProjectLink PendingInvitationAdapter::withInvitedProjects(const InviteOrgLink& link,
                                                                    const std::vector<ProjectViewModel>& projects) {
  InviteOrgProjectLink out{link.invite, link.org, {}};
  if (link.invite.role == TavrineRole::owner) return out;
  for (const auto& project : projects)
    if (project.id == link.invite.projectId) out.projects.push_back(project);
  return out;
}

// The invitation's creator counts only when it is set and is not fallbackUserId. The membership's
// creator is returned unchecked and may be empty or the fallback, which is why bindForm filters
// the ids again before the lookup.
std::string PendingInvitationAdapter::inviterId(const MembershipViewModel& membership) {
  if (membership.invitation && !membership.invitation->createdBy.empty() &&
      membership.invitation->createdBy != fallbackUserId)
    return membership.invitation->createdBy;
  return membership.createdBy;
}

namespace {

// A name is the localized text for all languages, else the language's localizedName, else its
// localeId. An entry with none of these is skipped, and the comma depends on what has been written
// so far, so no gap is left: "French", an entry without name or id, and one known only as "de"
// give "French, de".
std::string languageNames(const MembershipViewModel& membership) {
  if (membership.role == TavrineRole::owner) return {};  // an owner's role covers every language
  std::string out;
  for (const auto& language : membership.languages) {
    const std::string name = language.localeId == KnownLanguage::allLanguagesLocaleId ? localized("all_languages")
                             : language.localizedName.empty()                         ? language.localeId
                                                                                      : language.localizedName;
    if (name.empty()) continue;
    out += (out.empty() ? "" : ", ") + name;
  }
  return out;
}

}  // namespace

// Each project's row is a copy of the same base row with only projectName changed, so rows from
// one invitation share a membershipId and are selected or cleared together. A link that is not an
// owner's and has no projects adds nothing.
std::vector<PendingInviteViewModel> PendingInvitationAdapter::rows(const ProjectLinks& links,
                                                                   const std::vector<UserViewModel>& users) {
  Rows out;
  for (const auto& link : links) {
    // Filled by position, and all six fields are strings, so a new field order in the struct would
    // put texts in the wrong place without a type error. projectName and inviterName start empty
    // and are set below.
    PendingInviteViewModel row{link.invite.id, link.org.name, {}, {}, localizedTitle(link.invite.role),
                               languageNames(link.invite)};
    const std::string inviter = inviterId(link.invite);
    for (const auto& user : users)
      if (user.id == inviter) row.inviterName = user.displayName();
    if (link.invite.role == TavrineRole::owner) {
      row.projectName = localized("common_all");
      out.push_back(row);
      continue;
    }
    for (const auto& project : link.projects) {
      row.projectName = project.name;
      out.push_back(row);
    }
  }
  return out;
}

// The subscription sits in disposeBag, which belongs to the adapter, so the callbacks hold only a
// weak pointer; a strong one would keep the adapter alive through its own stream. flatMapLatest
// drops the running lookups when a newer value arrives, so late results for an older user or
// invitation list do not reach the rows.
void PendingInvitationAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  std::weak_ptr<PendingInvitationAdapter> weak =
      std::static_pointer_cast<PendingInvitationAdapter>(shared_from_this());
  auto network = networkScheduler;
  // The invitations are the user's own: a newly signed-up invitee has no
  // organisation to select, so none is waited for. Answering them is open to
  // every signed-in user.
  rx::combineLatest(userSettingsProvider->signedInUser(), permissionResolver->membershipReady())
      .observeOn(network)
      .flatMapLatest([weak, network](const std::tuple<UserViewModel, bool>& pair) -> rx::Observable<Memberships> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Memberships>::empty();
        const UserViewModel user = std::get<0>(pair);
        self->setSignedInUser(user);
        self->userPermissionsRelay.accept(
            self->resolvePermissions(OrganizationViewModel::initEmpty(), ProjectViewModel::makeEmpty()));
        DbQueryParams params;
        params.userId = user.id;
        params.resultsModification = DbQueryResultsModification::allowOnlyNotYetRespondedInvitations;
        return self->membershipProvider->entityStream(params).observeOn(network);
      })
      .flatMapLatest([weak, network](const Memberships& pending) -> rx::Observable<std::pair<Memberships, Links>> {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::pair<Memberships, Links>>::empty();
        // An empty list is passed on, not swallowed, so that receiveRows can clear rows whose
        // invitations have been answered.
        if (pending.empty()) return rx::Observable<std::pair<Memberships, Links>>::just({});
        std::vector<rx::Observable<std::optional<InviteOrgLink>>> fetches;
        std::weak_ptr<OrganizationProvider2> organizations = self->organizationProvider;
        for (const auto& membership : pending)
          // Read again with the memberships: an invitation linked to the account a
          // moment ago shows here before the backend has the link, and until it has,
          // the organisation is not the account's to read.
          fetches.push_back(
              self->membershipProvider->didModifyCollectionRelay.asObservable()
                  .observeOn(network)
                  .flatMapLatest([organizations, membership](bool) {
                    auto provider = organizations.lock();
                    if (!provider) return rx::Observable<std::optional<InviteOrgLink>>::empty();
                    return provider->fetchOrganization(membership.orgId)
                        .asObservable()
                        .map([membership](const std::optional<OrganizationViewModel>& org) {
                          return org ? std::optional<InviteOrgLink>(InviteOrgLink{membership, *org})
                                     : std::optional<InviteOrgLink>();
                        })
                        .catchError([](std::exception_ptr) {
                          // Caught inside the inner stream, so a refused read ends only this
                          // attempt and the next collection change tries again. An error let
                          // through would end the chain for all the invitations.
                          return rx::Observable<std::optional<InviteOrgLink>>::just(std::nullopt);
                        });
                  }));
        // Gives its first list only when every invitation has reported, found or not. That is why
        // a missing organisation is reported as nullopt: silence from one would hold back the rows
        // of the others.
        return rx::combineLatest(std::move(fetches)).observeOn(network).map(
            [pending](const std::vector<std::optional<InviteOrgLink>>& found) {
              // Invitations without an organisation are dropped here, so this list can be shorter
              // than pending. pending travels beside it to the end, because a save answers those
              // invitations too.
              Links links;
              for (const auto& link : found)
                if (link) links.push_back(*link);
              return std::make_pair(pending, links);
            });
      })
      .flatMapLatest([weak, network](const std::pair<Memberships, Links>& read)
                         -> rx::Observable<std::pair<Memberships, ProjectLinks>> {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::pair<Memberships, ProjectLinks>>::empty();
        const auto& [pending, links] = read;
        if (links.empty()) return rx::Observable<std::pair<Memberships, ProjectLinks>>::just({pending, {}});
        std::vector<rx::Observable<InviteOrgProjectLink>> withProjects;
        for (const auto& link : links)
          withProjects.push_back(self->projectProvider->observeOrganizationProjects(link.org.id).map(
              [link](const std::vector<ProjectViewModel>& projects) { return withInvitedProjects(link, projects); }));
        return rx::combineLatest(std::move(withProjects)).observeOn(network).map(
            [pending = read.first](const ProjectLinks& found) { return std::make_pair(pending, found); });
      })
      .flatMapLatest([weak, network](const std::pair<Memberships, ProjectLinks>& read)
                         -> rx::Observable<std::tuple<Memberships, ProjectLinks, Users>> {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::tuple<Memberships, ProjectLinks, Users>>::empty();
        const ProjectLinks& links = read.second;
        std::vector<std::string> ids;
        for (const auto& link : links)
          if (auto id = inviterId(link.invite); !id.empty() && id != fallbackUserId) ids.push_back(id);
        // An inviter whose record cannot be read leaves the row without a name.
        rx::Observable<Users> users = rx::Observable<Users>::just({});
        // Starts with an empty list so that the rows show at once without names; another delivery
        // fills the names in when the records arrive. A failed lookup becomes an empty list and
        // not an error that would end the whole stream.
        if (self->inviters && !ids.empty())
          users = self->inviters(ids)
                      .catchError([](std::exception_ptr) { return rx::Observable<Users>::just({}); })
                      .startWith(Users{});
        return users.observeOn(network).map(
            [read](const Users& found) { return std::make_tuple(read.first, read.second, found); });
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const std::tuple<Memberships, ProjectLinks, Users>& found) {
        auto self = weak.lock();
        if (!self) return;
        const auto& [pending, links, users] = found;
        // Keyed by membership id, not organisation id, since answerInvitations looks the
        // organisation up from the invitation being accepted.
        std::map<std::string, OrganizationViewModel> organizations;
        for (const auto& link : links) organizations.emplace(link.invite.id, link.org);
        self->receiveRows(pending, rows(links, users), std::move(organizations));
      })
      .disposed(disposeBag);
}

// A row is selected when it first comes; one the user cleared stays cleared when
// the rows come again (a refresh must not accept what the user declined). The
// invitations a save answers change with the rows only, so an invitation read
// while its rows are still being built is never declined unseen.
void PendingInvitationAdapter::receiveRows(Memberships invitations, Rows found,
                                           std::map<std::string, OrganizationViewModel> organizations) {
  auto selected = selectedItemIds();
  auto restore = indexPathsToRestoreSelections();
  const int section = static_cast<int>(PendingInvitationSection::invitationList);
  {
    platform::MutexLock lock(stateMutex_);
    // insert().second is true only the first time an id is delivered. Say m1 and m2 come and are
    // both selected, then the user clears m2; when m1, m2 and m3 come, m2 is already known and
    // stays cleared, while m3 is new and is selected. Ids are not taken out again, so the choice
    // outlasts a row that goes and comes back.
    for (std::size_t i = 0; i < found.size(); ++i) {
      const bool isNew = deliveredRowIds_.insert(found[i].membershipId).second;
      if (isNew) selected.insert(found[i].membershipId);
      if (selected.count(found[i].membershipId)) restore.insert(IndexPath{section, static_cast<int>(i)});
    }
  }
  setSelectedItemIds(std::move(selected));
  setIndexPathsToRestoreSelections(std::move(restore));
  {
    // Replaced under one lock so that the three describe the same delivery. The lock is released
    // before validateForm, which takes it again through pendingInvites().
    platform::MutexLock lock(stateMutex_);
    pendingInvites_ = std::move(found);
    organizationOfMembership_ = std::move(organizations);
    originalInvitations_ = std::move(invitations);
  }
  validateForm();
  reloadViewRelay.accept(false);
}

std::vector<platform::ui::AnyHashable> PendingInvitationAdapter::items(PendingInvitationSection section) {
  switch (section) {
    case PendingInvitationSection::pendingInviteTitle:
      return {AnyHashable(EmptyViewModel{"sajahskjahs"})};
    case PendingInvitationSection::invitationList: {
      std::vector<AnyHashable> out;
      // toggleInvitation unwraps this same row type, so the two have to change together or taps on
      // rows would have no effect.
      for (const auto& row : pendingInvites()) out.emplace_back(row);
      return out;
    }
    case PendingInvitationSection::additionalInfo: {
      FooterViewModel footer;
      footer.callout = localized("pending_invitations_help");
      return {AnyHashable(footer)};
    }
    case PendingInvitationSection::saveInvites: {
      if (runningInMac) return {};
      EntitySaveViewModel save;
      save.saveButtonText = localized("common_save");
      save.isSaveEnabled = true;
      save.purpose = TransactionMode::createOrUpdate;
      return {AnyHashable(save)};
    }
  }
  return {};
}

// Each cell kind has to fit the model that items() returns for the same section. A section number
// outside the enum falls past the switch and ends the program.
std::string PendingInvitationAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<PendingInvitationSection>(path.section)) {
    case PendingInvitationSection::pendingInviteTitle:
      return "PendingInviteHeaderTCell";
    case PendingInvitationSection::invitationList:
      return "PendingInviteTCell";
    case PendingInvitationSection::additionalInfo:
      return "FooterTCell";
    case PendingInvitationSection::saveInvites:
      return "EntitySaveTCell";
  }
  std::abort();  // the form has four sections
}

// Saved only once a row shows: the invitations are read before their
// organisations' projects, and a save in between would decline what the user
// never saw (or, before any is read, answer nothing and leave the screen in place).
void PendingInvitationAdapter::validateForm() { publishValidity(!pendingInvites().empty()); }

double PendingInvitationAdapter::rowHeight(PendingInvitationSection section) {
  switch (section) {
    case PendingInvitationSection::pendingInviteTitle:
    case PendingInvitationSection::invitationList:
      return 45;
    case PendingInvitationSection::additionalInfo:
      return 0;
    case PendingInvitationSection::saveInvites:
      return 96;
  }
  return 0;
}

void PendingInvitationAdapter::didSelectEntity(const AnyHashable& entity, EntityType) { toggleInvitation(entity); }

void PendingInvitationAdapter::toggleInvitation(const AnyHashable& value) {
  const auto* row = value.as<PendingInviteViewModel>();
  if (!row) return;
  auto selected = selectedItemIds();
  // erase returns 1 when the row was selected, which makes nowSelected false and leaves it
  // cleared; 0 means it was not selected, and the id is inserted.
  const bool nowSelected = selected.erase(row->membershipId) == 0;
  if (nowSelected) selected.insert(row->membershipId);
  setSelectedItemIds(std::move(selected));
  const auto rows = pendingInvites();
  // Finds the row's current position: a row at index 2 sends the path (invitationList, 2). If it
  // has gone in the meantime, the selection has still changed but no cell is told.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].membershipId != row->membershipId) continue;
    cellSelectionRelay.accept(CellSelection{
        IndexPath{static_cast<int>(PendingInvitationSection::invitationList), static_cast<int>(i)}, nowSelected,
        SelectionStyle::programmatic, false, std::nullopt});
    return;
  }
}

void PendingInvitationAdapter::answerInvitations() {
  const auto answeredAt = platform::docdb::Timestamp::now();
  const auto selected = selectedItemIds();
  const auto answeredBy = signedInUser().id;
  std::vector<rx::Observable<MembershipViewModel>> saves;
  // Taken now: once the answers are stored the rows (and their organisations) go.
  std::optional<OrganizationViewModel> landing;
  // Goes through the invitations and not the rows, so an id missing from the selection is declined
  // whether or not it had a row.
  for (const auto& membership : originalInvitations()) {
    const auto status = selected.count(membership.id) ? InvitationStatus::accepted : InvitationStatus::declined;
    // The first accepted invitation with a known organisation wins. With m1 declined and m2 and m3
    // accepted, landing is m2's organisation; were that not in the map, landing would stay empty
    // and m3 would be tried.
    if (status == InvitationStatus::accepted && !landing) {
      platform::MutexLock lock(stateMutex_);
      if (auto org = organizationOfMembership_.find(membership.id); org != organizationOfMembership_.end())
        landing = org->second;
    }
    saves.push_back(membershipProvider->save(membership.withInvitationAnswer(status, answeredAt, answeredBy))
                        .asObservable()
                        .observeOn(networkScheduler));
  }
  // zip waits for every save and keeps their order; one failure goes to the error handler and no
  // completion is published. With nothing to save, an empty list takes its place, so the
  // completion still goes out, without data.
  auto all = saves.empty() ? rx::Observable<Memberships>::just({}) : rx::zip(std::move(saves));
  std::weak_ptr<PendingInvitationAdapter> weak =
      std::static_pointer_cast<PendingInvitationAdapter>(shared_from_this());
  all.take(1)
      .observeOn(genericScheduler)
      .subscribe(
          [weak, landing](const Memberships& saved) {
            auto self = weak.lock();
            if (!self) return;
            // The user lands in the organisation of the first invitation accepted.
            if (landing && self->selectOrganization) self->selectOrganization(*landing);
            EntityPayload payload;
            for (const auto& membership : saved) payload.data.emplace_back(membership);
            payload.entityType = EntityType::invitation;
            payload.wizardStep = WizardStep::acceptInvitations;
            payload.navigationIntent = NavigationIntent::goForward;
            payload.transactionMode = TransactionMode::createOrUpdate;
            self->pendingInvitationStepCompleteRelay.accept(payload);
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingIndicator.accept(LoadingMessage::hide);
            self->errorAlert.accept(error);
          })
      .disposed(disposeBag);
}

PendingInvitationAdapter::~PendingInvitationAdapter() = default;

}  // namespace tavrine

// Covers the same six fields as the defaulted operator==, so equal rows hash alike. projectName
// matters here, since rows made from one invitation differ in nothing else.
std::size_t std::hash<tavrine::PendingInviteViewModel>::operator()(const tavrine::PendingInviteViewModel& row) const {
  std::size_t seed = 0;
  tavrine::hashCombine(seed, row.membershipId);
  tavrine::hashCombine(seed, row.orgName);
  tavrine::hashCombine(seed, row.projectName);
  tavrine::hashCombine(seed, row.inviterName);
  tavrine::hashCombine(seed, row.roleName);
  tavrine::hashCombine(seed, row.languageNames);
  return seed;
}
