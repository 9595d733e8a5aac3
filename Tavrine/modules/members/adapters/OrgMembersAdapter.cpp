/*
 * Turns the organisation's memberships into two lists of rows, people of other projects and people
 * of the current one, and narrows them by a search query. Once the form is ready, the member join
 * is observed; each delivery rebuilds the full lists, and a search derives the shown lists from
 * them. Every change ends with a signal on the reload relay, after which the screen can read the
 * rows back by section. The full and the shown lists share one lock, which is released before that
 * signal goes out.
 */
#include "Tavrine/modules/members/adapters/OrgMembersAdapter.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "AccessRules/AccessRules.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using MemberSelectionRows = std::vector<MemberSelectionViewModel>;

namespace {

constexpr std::string_view phoneSeparator = "|~|";

// The result has at least one part, so front() and back() are valid for any input. "49|~|170"
// gives "49" and "170"; a number without the separator gives itself as the only part, and an empty
// string gives one empty part.
std::vector<std::string> splitPhone(const std::string& stored) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto at = stored.find(phoneSeparator); at != std::string::npos; at = stored.find(phoneSeparator, start)) {
    parts.push_back(stored.substr(start, at - start));
    start = at + phoneSeparator.size();
  }
  parts.push_back(stored.substr(start));
  return parts;
}

}  // namespace

OrgMembersAdapter::OrgMembersAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                     std::shared_ptr<PermissionResolver> permissionResolver,
                                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                     std::shared_ptr<const TextHighlighter> highlighter,
                                     std::shared_ptr<const PhoneNumberObfuscator> obfuscator,
                                     std::shared_ptr<const AvatarGenerator> avatars,
                                     std::shared_ptr<OrgMemberProvider2> members)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), nullptr),
      textHighlighter(std::move(highlighter)),
      phoneNumberObfuscator(std::move(obfuscator)),
      avatarGenerator(std::move(avatars)),
      orgMembersProvider(std::move(members)) {}

std::vector<MemberSelectionViewModel> OrgMembersAdapter::shownRows(MemberSelectionSection section) const {
  platform::MutexLock lock(rowsMutex_);
  // The section's value is the index into filteredMemberList_, where 0 holds the people of other
  // projects and 1 those of the current project. Before the first delivery or search the outer
  // list is empty, and the bounds check turns that into no rows. The caller gets a copy, so it can
  // use the rows after the lock is gone.
  const auto at = static_cast<std::size_t>(section);
  return at < filteredMemberList_.size() ? filteredMemberList_[at] : MemberSelectionRows{};
}

bool OrgMembersAdapter::isInSearchMode() const {
  platform::MutexLock lock(rowsMutex_);
  return isInSearchMode_;
}

void OrgMembersAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // shared_from_this() needs an existing shared owner, so this cannot be called from the
  // constructor. The callbacks hold only a weak pointer; a strong one would keep the adapter alive
  // through the subscription in its own disposeBag.
  std::weak_ptr<OrgMembersAdapter> weak = std::static_pointer_cast<OrgMembersAdapter>(shared_from_this());
  auto network = networkScheduler;
  // Only the first ready signal counts, so repeated ones do not open further member streams. The
  // organisation id is read at that moment and stays fixed for the stream.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(network)
      .flatMapLatest([weak, network](const rx::Unit&) -> rx::Observable<ProjectMembers> {
        auto self = weak.lock();
        if (!self || !self->orgMembersProvider || !self->orgMembersProvider->membershipProvider)
          return rx::Observable<ProjectMembers>::empty();
        DbQueryParams params;
        params.orgId = self->currentOrg().id;
        // Pending invitations are requested along with accepted ones, so invited people who have
        // not answered yet also reach applyMembers.
        params.resultsModification = DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations;
        auto memberships = self->orgMembersProvider->membershipProvider->entityStream(params);
        return self->orgMembersProvider->orgMembers(memberships, self->userSettingsProvider->signedInUser())
            .observeOn(network);
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const ProjectMembers& members) {
        if (auto self = weak.lock()) self->applyMembers(members);
      })
      .disposed(disposeBag);
}

MemberSelectionViewModel OrgMembersAdapter::makeSelectionRow(const ProjectMemberViewModel& member) const {
  const auto parts = splitPhone(member.phoneNumber);
  const std::string obfuscated = phoneNumberObfuscator ? phoneNumberObfuscator->obfuscate(member.phoneNumber) : "";
  AvatarImage avatar = avatarGenerator ? avatarGenerator->generateAvatar(member.userId) : AvatarImage{};
  return MemberSelectionViewModel::make(member.userId, member.firstName, member.lastName, std::move(avatar),
                                        member.email, parts.back(), obfuscated, parts.front(),
                                        member.userId == signedInUser().id, false, false, std::nullopt, false);
}

// Sorts the memberships in two passes, because a person may have several of them in any order. Say
// the current project is p1 and the members are u1 in p2, u1 in p1, u2 in p3 and u2 in p4. If the
// access rule lists u1 in p1, u1 appears only in the current section, and u2 appears once in the
// other, built from the p3 membership.
void OrgMembersAdapter::applyMembers(const std::vector<ProjectMemberViewModel>& members) {
  const std::string projectId = currentProject().id;
  MemberSelectionRows inCurrent, notInCurrent;
  for (const auto& member : members) {
    if (!access::listedInProject(rulesMembershipOf(member), projectId)) continue;
    auto row = makeSelectionRow(member);
    row.allowsSelection = false;
    inCurrent.push_back(std::move(row));
  }
  auto listed = [](const MemberSelectionRows& rows, const std::string& userId) {
    return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.userId == userId; });
  };
  for (const auto& member : members) {
    // This relies on the first pass being complete: in a single pass, u1's p2 membership would be
    // met before the p1 one and u1 would be offered for selection.
    if (listed(inCurrent, member.userId) || listed(notInCurrent, member.userId)) continue;
    // An empty project id marks a membership of the whole organisation, which belongs to no other
    // project. A membership of the current project that the access rule turned down above is not
    // offered here as a foreign one either.
    if (member.projectId.empty() || member.projectId == projectId) continue;
    auto row = makeSelectionRow(member);
    row.allowsSelection = true;
    notInCurrent.push_back(std::move(row));
  }
  {
    // The rows were built without the lock; only the exchange happens under it, so a reader sees
    // both sections from the same delivery.
    platform::MutexLock lock(rowsMutex_);
    allMembersInCurrentProject_ = std::move(inCurrent);
    allMembersNotInCurrentProject_ = std::move(notInCurrent);
    filteredMemberList_ = {allMembersNotInCurrentProject_, allMembersInCurrentProject_};
  }
  // Sent after the lock is released, since a listener may answer at once by calling shownRows,
  // which takes the same lock.
  reloadViewRelay.accept(true);
}

void OrgMembersAdapter::applyWithSearchQuery(const std::string& query) {
  std::weak_ptr<OrgMembersAdapter> weak = std::static_pointer_cast<OrgMembersAdapter>(shared_from_this());
  // The query is copied into the task because it runs later, when the caller's string may be gone.
  // The weak pointer lets a search that is still queued end quietly once the adapter has been
  // destroyed.
  genericScheduler->schedule([weak, query] {
    auto self = weak.lock();
    if (!self) return;
    const std::string trimmed = trimSpacesAndTabs(query);
    // Several spaces in a row can leave empty terms, so these are skipped both for highlighting
    // and for matching; an empty term is not a word to look for.
    const auto terms = splitAtSingleSpaces(trimmed);
    QStringList qterms;
    for (const auto& term : terms)
      if (!term.empty()) qterms.append(QString::fromStdString(term));
    auto filtered = [&](const MemberSelectionRows& rows) {
      MemberSelectionRows kept;
      for (const auto& row : rows) {
        const std::string name = row.displayName();
        // One matching word is enough: for the query "ann stone", a row named "Ann Lee" is kept as
        // well as one named "Bob Stone".
        const bool matches = std::any_of(terms.begin(), terms.end(), [&](const std::string& term) {
          return !term.empty() && localizedCaseInsensitiveContains(name, term);
        });
        if (!matches) continue;
        kept.push_back(self->textHighlighter ? row.withHighlightedText(toAttributedText(
                                                   self->textHighlighter->highlight(QString::fromStdString(name), qterms)))
                                             : row);
      }
      return kept;
    };
    {
      // Held during the filtering too, because it reads the full lists. Each search starts from
      // those and not from the previous result, so a shorter query brings rows back, and the
      // highlighted copies never replace the plain rows.
      platform::MutexLock lock(self->rowsMutex_);
      // Judged by the trimmed text, so a query of blanks alone ends the search mode.
      self->isInSearchMode_ = !trimmed.empty();
      if (trimmed.empty())
        self->filteredMemberList_ = {self->allMembersNotInCurrentProject_, self->allMembersInCurrentProject_};
      else
        self->filteredMemberList_ = {filtered(self->allMembersNotInCurrentProject_),
                                     filtered(self->allMembersInCurrentProject_)};
    }
    self->reloadViewRelay.accept(true);
  });
}

// Wraps a snapshot of the shown rows, so the list follows the current search and a later delivery
// does not alter the returned items.
std::vector<platform::ui::AnyHashable> OrgMembersAdapter::items(MemberSelectionSection section) {
  std::vector<AnyHashable> out;
  for (const auto& row : shownRows(section)) out.emplace_back(row);
  return out;
}

std::string OrgMembersAdapter::reuseIdentifier(IndexPath path) const {
  if (path.section != 0 && path.section != 1) std::abort();  // the list has two sections
  return "CurrentMemberCell";
}

void OrgMembersAdapter::didSelectEntity(const AnyHashable& entity, EntityType) {
  if (const auto* member = entity.as<MemberSelectionViewModel>()) didSelectMember.accept(*member);
}

// Depends on the section alone, so the header is the same whether or not the section has rows. The
// separator is shown only above the current project's members.
HeaderWithTitleViewModel OrgMembersAdapter::headerViewModel(MemberSelectionSection section) {
  HeaderWithTitleViewModel header;
  const bool current = section == MemberSelectionSection::membersInCurrentProject;
  header.titleText = localized(current ? "title_project_members" : "title_members_of_other_projects");
  header.shouldShowCellSeparator = current;
  return header;
}

int OrgMembersAdapter::headerHeight(bool runningInMac) { return runningInMac ? 27 : 35; }

std::string OrgMembersAdapter::youIndicator(const MemberSelectionViewModel& row) {
  return row.isSignedInUser ? localized("you_in_paranthesis") : "";
}

// Never falls back to the unmasked number: if the e-mail and the masked phone are both empty, the
// text is empty.
std::string OrgMembersAdapter::emailOrPhone(const MemberSelectionViewModel& row) {
  return row.memberEmail.empty() ? row.memberObfuscatedPhone : row.memberEmail;
}

OrgMembersAdapter::~OrgMembersAdapter() = default;

}  // namespace tavrine
