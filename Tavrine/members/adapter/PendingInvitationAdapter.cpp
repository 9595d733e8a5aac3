/*
 * Drives a form that lists the signed-in user's unanswered invitations and saves an accept or a
 * decline for them. bindForm runs a chain from the user and the current organisation to the
 * pending memberships, then to their organisations and projects, and last to flat rows, which
 * receiveRows publishes. Rows and selection are both keyed by membership id, and answerInvitations
 * matches that selection against originalInvitations_, the memberships last received. stateMutex_
 * guards both lists, and results leave through relays. bindForm has to run first, since it also
 * stores the user in whose name the answers are saved.
 */
#include "Tavrine/members/adapter/PendingInvitationAdapter.h"

#include <cstdlib>
#include <tuple>

#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/projects/providers/ProjectProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Memberships = std::vector<MembershipViewModel>;
using Links = std::vector<InviteOrgLink>;
using ProjectLinks = std::vector<InviteOrgProjectLink>;
using Rows = std::vector<PendingInviteViewModel>;

PendingInvitationAdapter::PendingInvitationAdapter(rx::SchedulerPtr genericScheduler,
                                                   rx::SchedulerPtr networkScheduler,
                                                   std::shared_ptr<PermissionResolver> permissionResolver,
                                                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                                   std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                                   std::shared_ptr<OrganizationProvider2> organizations,
                                                   std::shared_ptr<MembershipProvider2> memberships,
                                                   std::shared_ptr<ProjectProvider> projects)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      organizationProvider(std::move(organizations)),
      membershipProvider(std::move(memberships)),
      projectProvider(std::move(projects)) {}

// Returns a copy made under the lock, so a caller can walk it while receiveRows replaces the list.
std::vector<PendingInviteViewModel> PendingInvitationAdapter::pendingInvites() const {
  std::lock_guard lock(stateMutex_);
  return pendingInvites_;
}

std::vector<MembershipViewModel> PendingInvitationAdapter::originalInvitations() const {
  std::lock_guard lock(stateMutex_);
  return originalInvitations_;
}

// An owner's invitation gets no projects, because rows gives it a single line for all of them.
// Other roles keep the project whose id matches: with projects p1 and p2 and an invitation to p2,
// only p2 stays.
InviteOrgProjectLink PendingInvitationAdapter::withInvitedProjects(const InviteOrgLink& link,
                                                                    const std::vector<ProjectViewModel>& projects) {
  InviteOrgProjectLink out{link.invite, link.org, {}};
  if (link.invite.role == TavrineRole::owner) return out;
  for (const auto& project : projects)
    if (project.id == link.invite.projectId) out.projects.push_back(project);
  return out;
}

// An owner yields one row with the common_all text in place of a project name. Other roles yield a
// row for each matched project, so without a match there is no row.
std::vector<PendingInviteViewModel> PendingInvitationAdapter::rows(const ProjectLinks& links) {
  Rows out;
  for (const auto& link : links) {
    if (link.invite.role == TavrineRole::owner) {
      out.push_back({link.invite.id, link.org.name, localized("common_all")});
      continue;
    }
    for (const auto& project : link.projects) out.push_back({link.invite.id, link.org.name, project.name});
  }
  return out;
}

void PendingInvitationAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // The subscription is held by this object's disposeBag, so a strong capture would form a cycle
  // and keep the adapter alive. Callbacks that need the adapter lock the pointer and stop if it is
  // gone. shared_from_this requires that a shared_ptr already owns the adapter.
  std::weak_ptr<PendingInvitationAdapter> weak =
      std::static_pointer_cast<PendingInvitationAdapter>(shared_from_this());
  auto network = networkScheduler;
  // Waits until both a user and a membership signal have come, then starts over when either sends
  // again; flatMapLatest drops the work begun for the previous pair.
  rx::combineLatest(userSettingsProvider->signedInUser(), permissionResolver->membershipReady())
      .observeOn(network)
      .flatMapLatest([weak, network](const std::tuple<UserViewModel, bool>& pair) -> rx::Observable<Memberships> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Memberships>::empty();
        const UserViewModel user = std::get<0>(pair);
        self->setSignedInUser(user);
        return self->userSettingsProvider->selectedOrganization()
            .observeOn(network)
            .flatMapLatest([weak, network, user](const OrganizationViewModel& org) -> rx::Observable<Memberships> {
              auto self = weak.lock();
              if (!self) return rx::Observable<Memberships>::empty();
              self->setCurrentOrg(org);
              self->userPermissionsRelay.accept(self->resolvePermissions(org, ProjectViewModel::makeEmpty()));
              DbQueryParams params;
              // The query names the user and not the organisation; a newly selected organisation
              // just causes it to be run again.
              params.userId = user.id;
              params.resultsModification = DbQueryResultsModification::allowOnlyNotYetRespondedInvitations;
              return self->membershipProvider->entityStream(params).observeOn(network);
            });
      })
      .flatMapLatest([weak, network](const Memberships& pending) -> rx::Observable<Links> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Links>::empty();
        {
          // The memberships are kept whole because the rows carry only ids and names, while saving
          // an answer needs the full record.
          std::lock_guard lock(self->stateMutex_);
          self->originalInvitations_ = pending;
        }
        // With nothing pending, an empty list is passed on directly, so receiveRows still runs and
        // clears rows shown earlier.
        if (pending.empty()) return rx::Observable<Links>::just({});
        // The combined stream emits only once each fetch has given a value. An organisation that
        // is not found becomes an empty optional, filtered out afterwards, so that it does not
        // hold back the others.
        std::vector<rx::Observable<std::optional<InviteOrgLink>>> fetches;
        for (const auto& membership : pending)
          fetches.push_back(self->organizationProvider->fetchOrganization(membership.orgId)
                                .asObservable()
                                .map([membership](const std::optional<OrganizationViewModel>& org) {
                                  return org ? std::optional<InviteOrgLink>(InviteOrgLink{membership, *org})
                                             : std::optional<InviteOrgLink>();
                                }));
        return rx::combineLatest(std::move(fetches)).observeOn(network).map(
            [](const std::vector<std::optional<InviteOrgLink>>& found) {
              Links links;
              for (const auto& link : found)
                if (link) links.push_back(*link);
              return links;
            });
      })
      .flatMapLatest([weak, network](const Links& links) -> rx::Observable<ProjectLinks> {
        auto self = weak.lock();
        if (!self) return rx::Observable<ProjectLinks>::empty();
        if (links.empty()) return rx::Observable<ProjectLinks>::just({});
        // Projects are observed, not fetched once, so an update in one organisation rebuilds the
        // rows without repeating the steps above.
        std::vector<rx::Observable<InviteOrgProjectLink>> withProjects;
        for (const auto& link : links)
          withProjects.push_back(self->projectProvider->observeOrganizationProjects(link.org.id).map(
              [link](const std::vector<ProjectViewModel>& projects) { return withInvitedProjects(link, projects); }));
        return rx::combineLatest(std::move(withProjects)).observeOn(network);
      })
      .map([](const ProjectLinks& links) { return rows(links); })
      .observeOn(genericScheduler)
      .subscribe([weak](const Rows& found) {
        if (auto self = weak.lock()) self->receiveRows(found);
      })
      .disposed(disposeBag);
}

// A row is selected when it first comes; one the user cleared stays cleared when
// the rows come again (a refresh must not accept what the user declined).
void PendingInvitationAdapter::receiveRows(Rows found) {
  auto selected = selectedItemIds();
  auto restore = indexPathsToRestoreSelections();
  const int section = static_cast<int>(PendingInvitationSection::invitationList);
  for (std::size_t i = 0; i < found.size(); ++i) {
    // insert reports true only the first time an id is seen. Say A and B come first and are both
    // selected, then the user clears B. When A, B and C come next, C is selected as new, A is
    // still selected and B stays clear.
    const bool isNew = deliveredRowIds_.insert(found[i].membershipId).second;
    if (isNew) selected.insert(found[i].membershipId);
    if (selected.count(found[i].membershipId)) restore.insert(IndexPath{section, static_cast<int>(i)});
  }
  // The selection is stored before the rows and the reload, because configureCell looks up the
  // selected state of the row it fills.
  setSelectedItemIds(std::move(selected));
  setIndexPathsToRestoreSelections(std::move(restore));
  {
    std::lock_guard lock(stateMutex_);
    pendingInvites_ = std::move(found);
  }
  // Called after the lock is released, since a listener that asks for pendingInvites() needs the
  // same mutex.
  validateForm();
  reloadViewRelay.accept(false);
}

std::vector<platform::ui::AnyHashable> PendingInvitationAdapter::items(PendingInvitationSection section) {
  switch (section) {
    case PendingInvitationSection::pendingInviteTitle:
      return {AnyHashable(EmptyViewModel{"sajahskjahs"})};
    case PendingInvitationSection::invitationList: {
      std::vector<AnyHashable> out;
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

// A cell is filled only when its own type and the item's type belong together; otherwise it is
// left as it was. The title cell has no branch here and gets no content from this method.
void PendingInvitationAdapter::configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) {
  auto self = shared_from_this();
  if (auto* row = dynamic_cast<PendingInviteRowCell*>(&cell)) {
    if (const auto* invite = item.as<PendingInviteViewModel>())
      row->configure(*invite, selectedItemIds().count(invite->membershipId) != 0,
                     std::dynamic_pointer_cast<EntityInteractionDelegate2>(self));
  } else if (auto* footer = dynamic_cast<FooterCCell*>(&cell)) {
    if (const auto* model = item.as<FooterViewModel>()) footer->configure(*model);
  } else if (auto* save = dynamic_cast<EntitySaveCCell*>(&cell)) {
    if (const auto* model = item.as<EntitySaveViewModel>())
      save->configure(*model, std::dynamic_pointer_cast<EntityTransactionDelegate>(self));
  }
}

// Every selection is valid, even an empty one: an invitation left unselected is an answer too and
// is saved as declined.
void PendingInvitationAdapter::validateForm() { publishValidity(true); }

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
  // erase returns 0 when the id was not selected, so this call selects it; a return of 1 means it
  // has just been cleared.
  const bool nowSelected = selected.erase(row->membershipId) == 0;
  if (nowSelected) selected.insert(row->membershipId);
  setSelectedItemIds(std::move(selected));
  // Reports the change for the first row with this membership. If that row has left the list, the
  // selection still changes but no event is sent.
  const auto rows = pendingInvites();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].membershipId != row->membershipId) continue;
    cellSelectionRelay.accept(CellSelection{
        IndexPath{static_cast<int>(PendingInvitationSection::invitationList), static_cast<int>(i)}, nowSelected,
        SelectionStyle::programmatic, false, std::nullopt});
    return;
  }
}

void PendingInvitationAdapter::answerInvitations() {
  // Time, selection and user are read once, so all answers of one save carry the same stamp, and a
  // toggle made during the loop does not affect them.
  const auto answeredAt = platform::docdb::Timestamp::now();
  const auto selected = selectedItemIds();
  const auto answeredBy = signedInUser().id;
  std::vector<rx::Observable<MembershipViewModel>> saves;
  for (const auto& membership : originalInvitations()) {
    // With invitations A and B and only A selected, A is saved as accepted and B as declined.
    const auto status = selected.count(membership.id) ? InvitationStatus::accepted : InvitationStatus::declined;
    saves.push_back(membershipProvider->save(membership.withInvitationAnswer(status, answeredAt, answeredBy))
                        .asObservable()
                        .observeOn(networkScheduler));
  }
  // zip gives one list, in the order of the invitations, once each save has delivered. With
  // nothing to save, an empty list stands in, so the step still completes.
  auto all = saves.empty() ? rx::Observable<Memberships>::just({}) : rx::zip(std::move(saves));
  std::weak_ptr<PendingInvitationAdapter> weak =
      std::static_pointer_cast<PendingInvitationAdapter>(shared_from_this());
  all.take(1)
      .observeOn(genericScheduler)
      .subscribe(
          [weak](const Memberships& saved) {
            auto self = weak.lock();
            if (!self) return;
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
            // One failing save fails the zipped stream, so no completion is sent; the indicator is
            // hidden and the error passed on instead.
            self->loadingIndicator.accept(LoadingMessage::hide);
            self->errorAlert.accept(error);
          })
      .disposed(disposeBag);
}

}  // namespace tavrine

// Equal rows must hash alike, so only fields that the row's equality compares may be mixed in
// here.
std::size_t std::hash<tavrine::PendingInviteViewModel>::operator()(const tavrine::PendingInviteViewModel& row) const {
  std::size_t seed = 0;
  tavrine::hashCombine(seed, row.membershipId);
  tavrine::hashCombine(seed, row.orgName);
  tavrine::hashCombine(seed, row.projectName);
  return seed;
}
