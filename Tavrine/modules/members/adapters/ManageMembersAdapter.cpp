/*
 * Streams the organisation's memberships into the members list, cut to the share the workflow
 * shows. On each ready signal bind opens observeOrgMembers, which notes who runs the organisation
 * and applies withWorkflowFilter; reshape then narrows the result and applyMembers puts it into
 * the lists on genericScheduler. The noted ids sit behind a mutex, since they are written on
 * networkScheduler and can be read from another thread by the removal check. The organisation must
 * be set before the ready signal, because the query is built from it at that moment.
 */
#include "Tavrine/modules/members/adapters/ManageMembersAdapter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "AccessRules/AccessRules.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/tasks/LangAssignment.h"
#include "Tavrine/users/ContactMatching.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Section = ManageMembersSection;

namespace {

// Counts distinct users, not memberships, since one user may hold several, one for each project.
// With NDEBUG defined the body is empty and both parameters go unused.
void reportMemberCount([[maybe_unused]] const std::string& orgName, [[maybe_unused]] const ProjectMembers& members) {
#ifndef NDEBUG
  std::set<std::string> users;
  for (const auto& member : members) users.insert(member.userId);
  std::printf("this org: %s has %zu members\n", orgName.c_str(), users.size());
#endif
}

}  // namespace

ManageMembersAdapter::ManageMembersAdapter(
    rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
    std::shared_ptr<BaseProvider2<MembershipDbModel, ProjectMemberViewModel>> projectMemberProvider,
    std::shared_ptr<UserSettingsProvider> userSettingsProvider, std::shared_ptr<PermissionResolver> permissionResolver,
    std::shared_ptr<OrgMemberProvider2> members)
    : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(projectMemberProvider),
           std::move(userSettingsProvider), std::move(permissionResolver)),
      orgMemberProvider(std::move(members)) {}

// The shared access rule decides, so an owner's membership without a project passes too: for p1,
// Bob's owner record stays while Carol's for p2 goes. Being static, it can run in a stream that
// holds no adapter.
ProjectMembers ManageMembersAdapter::filterToCurrentProject(const ProjectMembers& members,
                                                            const std::string& projectId) {
  ProjectMembers kept;
  for (const auto& member : members)
    if (access::listedInProject(rulesMembershipOf(member), projectId)) kept.push_back(member);
  return kept;
}

ProjectMembers ManageMembersAdapter::uniqueOrgMembers(const ProjectMembers& members) {
  ProjectMembers kept;
  std::set<std::string> seen;
  // insert reports true only at the first sight of a user id, so the input order decides which
  // membership stays: Alice's p1 before her p2 keeps p1.
  for (const auto& member : members)
    if (seen.insert(member.userId).second) kept.push_back(member);
  return kept;
}

namespace {
// Who a member is: the address, else the number, as the invitation reached them; else the record.
std::string personOf(const ProjectMemberViewModel& member) {
  if (!isBlank(member.email)) return "e:" + lowercasedEmail(member.email);
  // Normalising makes "+44|~|7911123456" and "+44|~|07911 123456" the same key. A number that
  // cannot be normalised is compared as written on the next line, so only identical spellings
  // meet.
  if (auto number = e164PhoneNumber(member.phoneNumber)) return "p:" + *number;
  if (!isBlank(member.phoneNumber)) return "p:" + member.phoneNumber;
  return "u:" + member.userId;
}
}  // namespace

ProjectMembers ManageMembersAdapter::onePerPerson(const ProjectMembers& members, const std::string& projectId) {
  ProjectMembers kept;
  // Maps a person's key to an index in kept. An index stays right when push_back moves the
  // elements; a pointer or iterator might not.
  std::map<std::string, std::size_t> at;
  for (const auto& member : members) {
    // kept.size() is the slot the push_back below will fill. For a known key emplace changes
    // nothing and returns the existing entry.
    const auto [it, first] = at.emplace(personOf(member), kept.size());
    if (first) {
      kept.push_back(member);
    } else if (!access::listedInProject(rulesMembershipOf(kept[it->second]), projectId) &&
               access::listedInProject(rulesMembershipOf(member), projectId)) {
      // Replaces in place, so the person keeps the row of their first membership. This happens
      // only when the kept one is not listed in the project: with p1 current, a p2 record in slot
      // 0 gives way to a later p1 record, and a third record cannot displace that one.
      kept[it->second] = member;
    }
  }
  return kept;
}

ProjectMembers ManageMembersAdapter::withWorkflowFilter(const ProjectMembers& members) const {
  const bool setAside = workflow_ == ViewWorkflow::selectEntity;
  const bool onlyThem = workflow_ == ViewWorkflow::displayOnlyFilteredItems ||
                        workflow_ == ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  // In the other workflows previouslySelectedEntityIds has no influence on what is listed.
  if (!setAside && !onlyThem) return members;
  ProjectMembers kept;
  // One comparison serves both modes. With m-alice-p2 in the set, selectEntity (onlyThem false)
  // keeps everything but that membership, and the display-only workflows (onlyThem true) keep it
  // alone.
  for (const auto& member : members)
    if (previouslySelectedEntityIds.contains(member.id) == onlyThem) kept.push_back(member);
  return kept;
}

// Runs after withWorkflowFilter and reads the workflow and the current project at each delivery,
// not at binding.
ProjectMembers ManageMembersAdapter::reshape(const ProjectMembers& members) const {
  switch (workflow_) {
    case ViewWorkflow::viewEntity:
      reportMemberCount(currentOrg.name, members);
      return uniqueOrgMembers(members);
    case ViewWorkflow::manageEntity:
      reportMemberCount(currentOrg.name, members);
      return filterToCurrentProject(members, currentProject.id);
    case ViewWorkflow::initialProjectCreation:
      // Matches people by address or number, where viewEntity goes by user id: two user records
      // sharing an address are two rows there and one here.
      return onePerPerson(members, currentProject.id);
    case ViewWorkflow::taskCreation: {
      reportMemberCount(currentOrg.name, members);
      ProjectMembers accepted;
      // The project's share is taken first and pending invitations are dropped from it, so Dan,
      // invited to p1 but yet to answer, is left out. The temporary vector lives until the loop
      // ends.
      for (const auto& member : filterToCurrentProject(members, currentProject.id))
        if (member.invitationStatus == InvitationStatus::accepted) accepted.push_back(member);
      return accepted;
    }
    // The selectEntity and display-only workflows arrive here already cut by withWorkflowFilter.
    default:
      return members;
  }
}

rx::Observable<ProjectMembers> ManageMembersAdapter::observeOrgMembers() {
  // A stream that never emits leaves the lists as they are, where an empty delivery would clear
  // them.
  if (!orgMemberProvider || !orgMemberProvider->membershipProvider) return rx::Observable<ProjectMembers>::never();
  DbQueryParams params;
  params.orgId = currentOrg.id;
  // Unanswered invitations are asked for as well, so invited people show in the list; reshape
  // removes them for taskCreation.
  params.resultsModification = DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations;
  // The adapter's disposeBag holds the subscription, so a strong capture would form a cycle and
  // keep the adapter alive. shared_from_this needs the adapter to be owned by a shared_ptr
  // already.
  std::weak_ptr<ManageMembersAdapter> weak = std::static_pointer_cast<ManageMembersAdapter>(shared_from_this());
  return orgMemberProvider
      ->orgMembers(orgMemberProvider->membershipProvider->entityStream(params), userSettingsProvider->signedInUser())
      .observeOn(networkScheduler)
      .map([weak](const ProjectMembers& members) {
        auto self = weak.lock();
        if (!self) return ProjectMembers{};
        // Must see the list before the workflow filter: an owner set aside under selectEntity
        // still runs the organisation and has to be counted.
        self->noteOrganisation(members);
        return self->withWorkflowFilter(members);
      });
}

namespace {
// Puts a row into the terms of the access rules: the role as its raw text, and the invitation
// status as a yes or no that is true for accepted alone.
access::MembershipState stateOf(const ProjectMemberViewModel& m) {
  access::MembershipState state{m.orgId, m.projectId, std::string(toRaw(m.role)), m.isDeleted};
  state.accepted = m.invitationStatus == InvitationStatus::accepted;
  return state;
}
}  // namespace

void ManageMembersAdapter::noteOrganisation(const ProjectMembers& members) {
  // Collected before the lock is taken, so the mutex is held only for the move.
  std::vector<std::string> runners;
  for (const auto& m : members)
    if (access::runsOrganisation(stateOf(m))) runners.push_back(m.id);
  platform::MutexLock lock(organisationMutex_);
  // Set even when nobody qualifies: an empty vector means read and none found, while no value
  // means not read yet.
  runners_ = std::move(runners);
}

bool ManageMembersAdapter::othersRunOrganisation(const std::string& membershipId) const {
  platform::MutexLock lock(organisationMutex_);
  // Before the first delivery there is nothing to judge by, and true keeps missing data from being
  // taken for a last owner. It also guards the dereference below.
  if (!runners_) return true;
  // With m1 as the only noted id, asking about m1 gives false and about m2 gives true. With no ids
  // noted the answer is false for any membership.
  return std::any_of(runners_->begin(), runners_->end(), [&](const std::string& id) { return id != membershipId; });
}

std::string ManageMembersAdapter::removalRefusal(const ProjectMemberViewModel& member) const {
  // The rule compares the membership before and after, two states that differ only in the removed
  // flag. The member itself is not touched.
  auto removed = stateOf(member);
  removed.removed = true;
  return access::lastOwnerRefusal(othersRunOrganisation(member.id), stateOf(member), removed);
}

void ManageMembersAdapter::bind() {
  Base::bind();
  std::weak_ptr<ManageMembersAdapter> weak = std::static_pointer_cast<ManageMembersAdapter>(shared_from_this());
  // flatMapLatest lets go of the previous membership stream when another ready signal comes, so
  // only the latest signal's organisation goes on feeding the list.
  formReadySubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](rx::Unit) {
        auto self = weak.lock();
        if (!self) return rx::Observable<ProjectMembers>::never();
        return self->observeOrgMembers();
      })
      .map([weak](const ProjectMembers& members) {
        auto self = weak.lock();
        return self ? self->reshape(members) : ProjectMembers{};
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const ProjectMembers& members) {
        if (auto self = weak.lock()) self->applyMembers(members);
      })
      .disposed(disposeBag);
}

void ManageMembersAdapter::applyMembers(const ProjectMembers& members) {
  setPrimaryEntities(members);
  filteredEntityList = members;
  if (workflow_ == ViewWorkflow::taskCreation) {
    // Marks the rows to be selected again: those already active and those the opener passed in.
    // Index i serves as the row number because filteredEntityList was just given the same members
    // in the same order.
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto& id = members[i].id;
      if (!activeItemIds->contains(id) && !previouslySelectedEntityIds.contains(id)) continue;
      activeItemIds->add(id);
      indexPathsToRestoreSelections.insert(IndexPath{static_cast<int>(Section::currentProjectMembers), static_cast<int>(i)});
    }
    areSelectionsRestored = false;
  }
  // Read before the flag is cleared, so the first delivery reloads without animation and later
  // ones with it.
  const bool animated = !isInitialLoad;
  isInitialLoad = false;
  reloadDataRelay.accept(animated);
}

// The argument has no name because the fetch is the same for either value.
rx::Observable<ProjectMembers> ManageMembersAdapter::primaryQuery(bool) {
  if (isBlank(currentOrg.id) || !orgMemberProvider || !orgMemberProvider->membershipProvider)
    return rx::Observable<ProjectMembers>::never();
  DbQueryParams params;
  params.orgId = currentOrg.id;
  params.resultsModification = DbQueryResultsModification::doNotModify;
  // Copied so that the lambda needs no adapter: the result stays tied to the project current at
  // the call, even if another is chosen before the answer comes.
  const std::string projectId = currentProject.id;
  return orgMemberProvider
      ->orgMembers(orgMemberProvider->membershipProvider->fetchEntities(params, true),
                   userSettingsProvider->signedInUser())
      .map([projectId](const ProjectMembers& members) { return filterToCurrentProject(members, projectId); });
}

void ManageMembersAdapter::deleteEntity(const ProjectMemberViewModel& member) {
  // The cast gives null for a provider of another type or for none, and the base then handles the
  // removal.
  auto members = std::dynamic_pointer_cast<ProjectMemberProvider2>(primaryDataProvider);
  if (!members) {
    Base::deleteEntity(member);
    return;
  }
  // What is written is a marked copy carrying the signed-in user's id. The lambda holds the
  // provider by shared_ptr, so it lives as long as the transaction needs it.
  runTransaction(member.markedDeleted(signedInUser.id), TransactionMode::delete_, NavigationIntent::notApplicable,
                 [members](const ProjectMemberViewModel& removed) { return members->deleteRecord(removed); });
}

void ManageMembersAdapter::didPerformTransaction(const ProjectMemberViewModel& member, TransactionMode mode,
                                                 NavigationIntent intent) {
  // A member created from the managed list on a Mac is announced through savedMember in place of
  // the base's handling, not in addition to it.
  if (mode == TransactionMode::create && workflow_ == ViewWorkflow::manageEntity && runningInMac) {
    savedMember.accept(member);
    return;
  }
  Base::didPerformTransaction(member, mode, intent);
}

std::vector<platform::ui::AnyHashable> ManageMembersAdapter::items(Section section) {
  std::vector<AnyHashable> rows;
  switch (section) {
    case Section::currentProjectMembers:
      // The rows come from the filtered list, the same one canSelectItem indexes, so a row number
      // means the same member in both.
      for (const auto& member : filteredEntityList) rows.emplace_back(member);
      break;
    case Section::createNewProjectMember: {
      // Workflows are excluded by name, so one not mentioned here, such as selectEntity, offers
      // the card.
      const bool offered = workflow_ != ViewWorkflow::viewEntity && workflow_ != ViewWorkflow::filterCreation &&
                           workflow_ != ViewWorkflow::exportTemplateCreation &&
                           workflow_ != ViewWorkflow::taskCreation;
      if (!canUserEditEntity || !offered) break;
      CreateNewViewModel card;
      card.addNewEntityTitle = localized("create_a_new_member_title");
      card.addNewEntityIconName = "icon_invite_member";
      card.addNewEntityDescription = localized("create_a_new_member_body");
      card.entityType = EntityType::projectMember;
      card.isEphemeral = false;
      rows.emplace_back(card);
      break;
    }
  }
  return rows;
}

std::string ManageMembersAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<Section>(path.section)) {
    case Section::currentProjectMembers:
      return "ProjectMemberCell";
    case Section::createNewProjectMember:
      return "CreateNewCCell";
  }
  std::abort();  // the list has two sections
}

bool ManageMembersAdapter::canSelectItem(IndexPath path) const {
  if (path.section != static_cast<int>(Section::currentProjectMembers)) return false;
  switch (workflow_) {
    case ViewWorkflow::selectEntity:
    case ViewWorkflow::filterCreation:
      return true;
    case ViewWorkflow::taskCreation: {
      // An empty requester, or one holding another type, gives null, and then no language limits
      // the choice.
      const auto* assignment = dataSelectionRequester ? dataSelectionRequester->as<LangAssignmentViewModel>() : nullptr;
      if (!assignment) return true;
      // The negative check has to come before the cast to size_t, which would turn -1 into a huge
      // index. The upper bound covers a path that outlived a shorter list.
      if (path.item < 0 || path.item >= static_cast<int>(filteredEntityList.size())) return false;
      const auto& access = filteredEntityList[static_cast<std::size_t>(path.item)].languageAccess;
      // A member with no language access at all is refused, since any_of over an empty list is
      // false.
      const bool allowed = std::any_of(access.begin(), access.end(), [&](const KnownLanguage& language) {
        return language.isAllLanguages() || language == assignment->language;
      });
      if (allowed) return true;
      InfoAlert alert;
      alert.title = localized("select_member");
      alert.message = platform::strings::localizedFormat("task_cannot_be_assigned_to_selected_member_due_to_access",
                                                         {assignment->language.localizedNameAndCountry});
      // Asking has a visible effect although the method is const: each refused call sends one
      // alert.
      infoAlert.accept(alert);
      return false;
    }
    default:
      return false;
  }
}

bool ManageMembersAdapter::entity(const ProjectMemberViewModel& member, const std::string& word) const {
  // Only the display name is searched, not the address or the number.
  return localizedCaseInsensitiveContains(member.displayName(), word);
}

ManageMembersAdapter::~ManageMembersAdapter() = default;

}  // namespace tavrine
