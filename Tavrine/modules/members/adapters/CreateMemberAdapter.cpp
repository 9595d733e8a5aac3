/*
 * Shows one project membership as a sectioned form and turns the user's taps into a member to
 * save, delete or invite again. Taps enter through relays, are handled on the generic scheduler,
 * change the form state through changeForm, and then ask for redrawn rows and a new validity
 * check. items() builds the rows of a section from a snapshot of that state, and
 * buildProjectMember builds the member to send from another. The signed-in user's role,
 * memberships and the sorted project languages are loaded once the form is ready and kept under
 * formMutex_. loadMember chooses between creating and updating, and the permission checks, rows
 * and built member all depend on that mode.
 */
#include "Tavrine/modules/members/adapters/CreateMemberAdapter.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "Tavrine/shared/Result.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/images/ImageCodec.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using S = CreateMemberSection;

namespace {

// Joins the dialing code and the number in memberPhoneNumber, as in "+1|~|5550100", so that
// buildProjectMember can tell the two halves apart again.
constexpr std::string_view memberPhoneSeparator = "|~|";

// These roles imply access to all languages. languageRow locks their rows as selected, items()
// hides the single project languages, and didSelectRole resets the chosen languages when a change
// of role crosses this boundary.
bool isFullAccess(TavrineRole role) {
  return role == TavrineRole::owner || role == TavrineRole::developer || role == TavrineRole::superUser;
}

// Email wins when a member has both an address and a phone number; phone is also the answer when
// there is neither.
MemberInvitationMethod methodFor(const std::string& email) {
  return email.empty() ? MemberInvitationMethod::phone : MemberInvitationMethod::email;
}

// title is a localization key looked up here, while info has to arrive already localized:
// didTapOnHeaderInfo hands it to the alert as it stands.
HeaderWithTitleViewModel header(const char* title, std::optional<std::string> info, bool separator) {
  HeaderWithTitleViewModel h;
  h.titleText = localized(title);
  h.infoButtonText = std::move(info);
  h.shouldShowCellSeparator = separator;
  h.referencingSection = -1;
  return h;
}

// Gives the plain number that an SMS is sent to: "+1|~|555" is cut at index 2 and becomes "+1555".
std::string withoutSeparators(std::string text) {
  for (auto at = text.find(memberPhoneSeparator); at != std::string::npos; at = text.find(memberPhoneSeparator, at))
    text.erase(at, memberPhoneSeparator.size());
  return text;
}

}  // namespace

CreateMemberAdapter::CreateMemberAdapter(
    rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
    std::shared_ptr<PermissionResolver> permissionResolver, std::shared_ptr<UserSettingsProvider> userSettingsProvider,
    std::shared_ptr<EntityIdGenerator> entityIdGenerator, SignedInMemberships memberships,
    std::shared_ptr<const AvatarGenerator> avatars, std::shared_ptr<const platform::images::ImageCodec> codec,
    std::shared_ptr<const EmailService> email, std::shared_ptr<const SmsService> sms,
    std::shared_ptr<const PhoneNumberObfuscator> obfuscator, std::shared_ptr<const PhoneNumberPresenter> presenter,
    std::shared_ptr<const TavrineAnalytics> analytics)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      signedInMemberships(std::move(memberships)),
      avatarGenerator(std::move(avatars)),
      imageCodec(std::move(codec)),
      emailService(std::move(email)),
      smsService(std::move(sms)),
      phoneNumberObfuscator(std::move(obfuscator)),
      phoneNumberPresenter(std::move(presenter)),
      tavrineAnalytics(std::move(analytics)) {}

// Returns a copy, so a caller reads one consistent state but does not see later changes. Take it
// after the changeForm whose result you need; didSelectRole relies on its copy still holding the
// old role.
MemberFormState CreateMemberAdapter::form() const {
  return withForm([](const MemberFormState& f) { return f; });
}

// Locked because loadSignedInUserContext writes this on the network scheduler while rows are being
// built elsewhere.
TavrineRole CreateMemberAdapter::fixedSignedInUsersRole() const {
  platform::MutexLock lock(formMutex_);
  return fixedSignedInUsersRole_;
}

// Returned in display order: the position of a language here is its row number in the
// availableLanguages section, which the language handler in bindForm uses to build index paths.
std::vector<KnownLanguage> CreateMemberAdapter::fixedProjectLanguages() const {
  platform::MutexLock lock(formMutex_);
  return fixedProjectLanguages_;
}

// Tells the workflow, not the transaction mode. An existing member can be open in this workflow
// too, which is why the remove row asks for both an update and this.
bool CreateMemberAdapter::isCreateWorkflow() const { return workflow() == ViewWorkflow::createEntity; }

// Call this only when a shared_ptr owns the adapter, or shared_from_this throws. The subscriptions
// live in the adapter's own disposeBag, so they capture a weak pointer; a strong one would keep
// the adapter alive through itself.
void CreateMemberAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  std::weak_ptr<CreateMemberAdapter> weak = std::static_pointer_cast<CreateMemberAdapter>(shared_from_this());
  didSelectMember.asObservable().observeOn(genericScheduler).subscribe([weak](const MemberSelectionViewModel& m) {
    if (auto self = weak.lock()) self->selectMember(m);
  }).disposed(disposeBag);
  // Counted where the screen sends them, handled on the generic scheduler.
  auto onTheWay = [weak](auto&&) {
    // These subscriptions have no observeOn, so the count does not wait for the generic scheduler.
    // While it is above zero, holdsUnsavedChoice answers true even though the form does not show
    // the choice yet.
    if (auto self = weak.lock()) ++self->choicesOnTheWay_;
  };
  roleSelectionRelay.asObservable().subscribe(onTheWay).disposed(disposeBag);
  languageSelectionRelay.asObservable().subscribe(onTheWay).disposed(disposeBag);
  languageDeselectionRelay.asObservable().subscribe(onTheWay).disposed(disposeBag);
  roleSelectionRelay.asObservable().observeOn(genericScheduler).subscribe([weak](const SelectableEntityViewModel& r) {
    auto self = weak.lock();
    if (!self) return;
    // Has to be a named object: it then lives to the end of the handler, whichever way that is
    // left, where an unnamed temporary would be gone before didSelectRole ran.
    const ChoiceHandled handled{*self};
    self->didSelectRole(r);
  }).disposed(disposeBag);
  // "All languages" and single languages exclude each other. With {en, fr}, picking all gives
  // {all} and deselects the project rows; with {all}, picking en gives {en} and deselects the one
  // row of allLanguages; with {en}, picking fr gives {en, fr}.
  languageSelectionRelay.asObservable().observeOn(genericScheduler).subscribe([weak](const KnownLanguage& l) {
    auto self = weak.lock();
    if (!self) return;
    const ChoiceHandled handled{*self};
    const KnownLanguage all = KnownLanguage::makeAllLanguages();
    // Counted before changeForm, so that its callback does not have to take formMutex_ through
    // fixedProjectLanguages().
    const std::size_t projectLanguages = self->fixedProjectLanguages().size();
    std::vector<IndexPath> deselect;
    self->changeForm([&](MemberFormState& f) {
      f.choiceMade = true;
      const bool hasAll = f.selectedLanguages.count(all) != 0;
      if (l == all) {
        // Leaves only the callback. The refreshes and the validation below still run, with no rows
        // to deselect.
        if (hasAll) return;
        f.selectedLanguages = {all};
        for (std::size_t i = 0; i < projectLanguages; ++i)
          deselect.push_back({static_cast<int>(S::availableLanguages), static_cast<int>(i)});
      } else if (hasAll) {
        f.selectedLanguages = {l};
        deselect.push_back({static_cast<int>(S::allLanguages), 0});
      } else {
        f.selectedLanguages.insert(l);
      }
    });
    self->refreshSectionItems(S::allLanguages);
    self->refreshSectionItems(S::availableLanguages);
    self->deselectRowRelay.accept(deselect);
    self->validateForm();
  }).disposed(disposeBag);
  // Removing the last language is allowed and leaves an empty set; validateForm then reports the
  // form as invalid until another is picked.
  languageDeselectionRelay.asObservable().observeOn(genericScheduler).subscribe([weak](const KnownLanguage& l) {
    auto self = weak.lock();
    if (!self) return;
    const ChoiceHandled handled{*self};
    self->changeForm([&](MemberFormState& f) {
      f.choiceMade = true;
      f.selectedLanguages.erase(l);
    });
    self->refreshSectionItems(S::allLanguages);
    self->refreshSectionItems(S::availableLanguages);
    self->validateForm();
  }).disposed(disposeBag);
  auto generic = genericScheduler;
  // take(1) loads the context once, however often the form reports ready. The work runs on the
  // network scheduler, and the reload after it redraws rows that were built before the role,
  // memberships and languages were known.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .map([weak](const rx::Unit& u) {
        if (auto self = weak.lock()) self->loadSignedInUserContext();
        return u;
      })
      .observeOn(generic)
      .subscribe([weak](const rx::Unit&) {
        if (auto self = weak.lock()) self->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
}

// Gathers everything into locals first and holds formMutex_ only for the three assignments at the
// end, so readers are not kept waiting by the lookup or the sort.
void CreateMemberAdapter::loadSignedInUserContext() {
  const std::string orgId = currentOrg().id;
  TavrineRole role = TavrineRole::viewer;
  const auto memberships = signedInMemberships ? signedInMemberships() : std::vector<MembershipViewModel>{};
  // The first membership in the current organization decides the role; with none, the user counts
  // as a viewer. The rules memberships below are made from the whole list, not only from this
  // match.
  for (const auto& membership : memberships)
    if (membership.orgId == orgId) {
      role = membership.role;
      break;
    }
  auto rules = rulesMembershipsOf(memberships);
  auto languages = currentProject().additionalLanguages;
  // Sorted by locale id without regard to case, so "de", "EN", "fr" stay in that order. Ids that
  // differ only in case keep the project's order.
  std::stable_sort(languages.begin(), languages.end(), [](const KnownLanguage& a, const KnownLanguage& b) {
    return QString::fromStdString(a.localeId).compare(QString::fromStdString(b.localeId), Qt::CaseInsensitive) < 0;
  });
  platform::MutexLock lock(formMutex_);
  fixedSignedInUsersRole_ = role;
  fixedSignedInMemberships_ = std::move(rules);
  fixedProjectLanguages_ = std::move(languages);
}

// Stores the permission in the form, where items() reads it for the save and remove rows, and
// sends the same answer to the relay. It is worked out between the two changes because the check
// takes its own copy of the form.
void CreateMemberAdapter::willReloadForm() {
  const bool own = signedInUser().id == form().userId;
  changeForm([&](MemberFormState& f) { f.isDisplayingMembershipForSignedInUser = own; });
  const bool may = computeCanSignedInUserAlterMembership();
  changeForm([&](MemberFormState& f) { f.canSignedInUserAlterMembership = may; });
  canSignedInUserAlterMembershipRelay.accept(may);
}

// Nobody may alter their own membership here, whatever their role. After that the access rules
// decide, and canUserEditEntity has the last word.
bool CreateMemberAdapter::computeCanSignedInUserAlterMembership() const {
  const auto state = form();
  if (state.userId == signedInUser().id) return false;
  const auto project = currentProject();
  std::vector<access::Membership> held;
  {
    platform::MutexLock lock(formMutex_);
    held = fixedSignedInMemberships_;
  }
  // A new member is the project's; one already there keeps the scope and the role it holds.
  if (transactionMode() == TransactionMode::create) {
    if (!access::administers(held, project.organizationId, project.id)) return false;
  } else {
    // The rule is asked about the stored role and project, not the ones picked in the form. If a
    // viewer is switched to developer but not saved, the question is still whether a viewer's
    // membership may be changed. A stored member without an organization is taken to belong to the
    // project's.
    const auto stored = registeredEntity();
    const std::string& orgId = stored.orgId.empty() ? project.organizationId : stored.orgId;
    if (!access::mayChangeMembership(held, {orgId, stored.projectId, std::string(toRaw(stored.role))})) return false;
  }
  return canUserEditEntity();
}

// Asks the access rules whether removing this member would be refused, by comparing the stored
// membership with a copy marked as removed. The result is empty when a member is being created or
// nothing stands against the removal.
std::string CreateMemberAdapter::lastToRunNotice() const {
  if (transactionMode() != TransactionMode::update) return {};
  const auto stored = registeredEntity();
  access::MembershipState before{stored.orgId, stored.projectId, std::string(toRaw(stored.role)), stored.isDeleted};
  before.accepted = stored.invitationStatus == InvitationStatus::accepted;
  auto removed = before;
  removed.removed = true;
  // When no othersRunOrganisation callback is set, others are taken to run the organization.
  const bool othersRun = !othersRunOrganisation || othersRunOrganisation(stored.id);
  std::string why = access::lastOwnerRefusal(othersRun, before, removed);
  if (why.empty()) return why;
  // Makes a sentence of the reason: "the last" becomes "The last". Only a to z are raised, so
  // another first character, including a multi-byte one, stays as it is. front() needs the empty
  // check above.
  if (why.front() >= 'a' && why.front() <= 'z') why.front() = char(why.front() - 'a' + 'A');
  return why + ". " + localized("last_owner_makes_another_owner_first");
}

// A choice still on its way counts before anything else is looked at. A new member has nothing
// stored to compare with, so there the choiceMade flag decides.
bool CreateMemberAdapter::holdsUnsavedChoice() const {
  if (choicesOnTheWay_.load() > 0) return true;
  const auto state = form();
  if (!state.canSignedInUserAlterMembership && transactionMode() != TransactionMode::create) return false;
  if (transactionMode() == TransactionMode::create) return state.choiceMade;
  // An update is compared by value, not by choiceMade. With {en} stored, ticking and then
  // unticking fr leads back to {en}, and nothing is unsaved. Both sides are sets, so the order of
  // the stored languages does not matter.
  const auto stored = registeredEntity();
  const std::set<KnownLanguage> storedLanguages(stored.languageAccess.begin(), stored.languageAccess.end());
  return state.selectedRole != stored.role || state.selectedLanguages != storedLanguages;
}

// A role the access rules do not know may not be given.
bool CreateMemberAdapter::mayGive(TavrineRole role) const {
  const auto project = currentProject();
  const auto raw = access::roleFromId(toRaw(role));
  if (!raw) return false;
  std::vector<access::Membership> held;
  {
    platform::MutexLock lock(formMutex_);
    held = fixedSignedInMemberships_;
  }
  // An organization role is looked up with an empty project id, any other with the current
  // project's, so the two kinds are judged in different scopes.
  const auto roles =
      access::rolesToGive(held, project.organizationId, access::isOrganisationRole(*raw) ? std::string() : project.id);
  return std::find(roles.begin(), roles.end(), *raw) != roles.end();
}

// Language rows of a role without full access rest on this alone. Role rows also need mayGive and
// computeCanSignedInUserAlterMembership.
bool CreateMemberAdapter::rowAcceptsTaps(const MemberFormState& state) const {
  return canUserEditEntity() && state.userId != signedInUser().id && isCreateWorkflow();
}

std::optional<SelectableEntityViewModel> CreateMemberAdapter::makeRoleRow(TavrineRole role,
                                                                         const MemberFormState& state) const {
  // Only the owner row is left out, and only for a new member. Other roles that may not be given
  // stay visible but cannot be selected, and on an update the owner row stays too, so that a
  // stored owner still shows as selected.
  const bool gives = mayGive(role);
  // A new member is not offered a role its maker may not give.
  if (!gives && role == TavrineRole::owner && transactionMode() == TransactionMode::create) return std::nullopt;
  SelectableEntityViewModel row;
  row.id = std::string(toRaw(role));
  row.displayName = localizedTitle(role);
  row.isSelected = role == state.selectedRole;
  row.entityType = EntityType::role;
  row.shouldShowCellSeparator = true;
  row.allowsSelection = rowAcceptsTaps(state) && gives && computeCanSignedInUserAlterMembership();
  return row;
}

LanguageSelectionViewModel CreateMemberAdapter::languageRow(const KnownLanguage& language,
                                                            const MemberFormState& state) const {
  LanguageSelectionViewModel row;
  row.language = language;
  row.shouldShowCellSeparator = true;
  row.highlightedText.string = QString::fromStdString(language.localizedNameCountryAndIdentifier);
  // With a full-access role the row shows as selected and locked, whatever selectedLanguages
  // holds.
  if (isFullAccess(state.selectedRole)) {
    row.isSelected = true;
    row.allowsSelection = false;
  } else {
    row.isSelected = state.selectedLanguages.count(language) != 0;
    row.allowsSelection = rowAcceptsTaps(state);
  }
  return row;
}

// An empty result means the section shows no rows. The call is not purely a read: building
// availableRoles also records in the form which roles were drawn.
std::vector<platform::ui::AnyHashable> CreateMemberAdapter::items(S section) {
  const auto state = form();
  std::vector<AnyHashable> rows;
  const bool create = transactionMode() == TransactionMode::create;
  switch (section) {
    case S::memberDetailsTitle:
      rows.emplace_back(header("title_member_details", std::nullopt, false));
      break;
    case S::memberDetails:
      if (state.memberSelected) {
        InvitedMemberViewModel member;
        if (avatarGenerator) member.memberAvatar = avatarGenerator->generateAvatar(state.userId);
        member.memberName = state.memberFirstName + " " + state.memberLastName;
        member.memberNamePlaceholder = localized("member_name_placeholder");
        member.memberInvitationMethod = state.memberInvitationMethod;
        member.memberEmail = state.memberEmail;
        member.memberEmailPlaceholder = localized("member_email_placeholder");
        member.memberPhone = state.displayedMemberPhone;
        member.memberPhonePlaceholder = localized("member_phone_placeholder");
        rows.emplace_back(member);
      }
      break;
    case S::inviteOrReplaceMember:
      // Offered only for a new member, so an existing membership cannot be moved to another person
      // from here.
      if (create)
        rows.emplace_back(state.memberSelected
                              ? InviteMemberButtonViewModel{localized("title_replace_member"),
                                                            "icon_replace_member_20pt",
                                                            InviteMemberButtonPurpose::replaceMember}
                              : InviteMemberButtonViewModel{localized("title_add_member"), "icon_invite_member_20pt",
                                                            InviteMemberButtonPurpose::inviteMember});
      break;
    case S::pendingInvite:
      // Resent by whom the backend lets resend it: who may change the membership.
      if (isFullAccess(fixedSignedInUsersRole()) && state.memberInvitationStatus == InvitationStatus::notRespondedYet &&
          computeCanSignedInUserAlterMembership())
        rows.emplace_back(InviteMemberButtonViewModel{localized("title_resend_invitation"), "icon_send_invitation_20pt",
                                                      InviteMemberButtonPurpose::resendInvitation});
      break;
    case S::memberRoleTitle:
      rows.emplace_back(header("title_role", localized("member_role_title_description"), true));
      break;
    case S::availableRoles: {
      // Rows marked by hand leave the list once, so that the next member's are drawn anew: a row
      // whose item did not change would keep the old member's mark.
      if (changeForm([](MemberFormState& f) { return std::exchange(f.roleRowsToRedraw, false); })) {
        changeForm([](MemberFormState& f) { f.availableRoles.clear(); });
        break;
      }
      std::vector<TavrineRole> offered;
      for (TavrineRole role : {TavrineRole::owner, TavrineRole::developer, TavrineRole::translator, TavrineRole::viewer})
        if (auto row = makeRoleRow(role, state)) {
          offered.push_back(role);
          rows.emplace_back(*row);
        }
      // Keeps the drawn roles in order, since a role's position is its row number. Viewer is row 3
      // when owner is offered and row 2 when it is not, so an index into the full list of roles
      // would hit the wrong row.
      changeForm([&](MemberFormState& f) { f.availableRoles = offered; });
      break;
    }
    case S::memberRoleDescription: {
      FooterViewModel footer;
      footer.callout = localizedDescription(state.selectedRole);
      rows.emplace_back(footer);
      break;
    }
    case S::allLanguagesTitle:
      rows.emplace_back(header("title_access_to_languages", localized("member_language_title_description"), true));
      break;
    case S::allLanguages:
      rows.emplace_back(languageRow(KnownLanguage::makeAllLanguages(), state));
      break;
    case S::availableLanguages:
      // A full-access role leaves just the "all languages" row, because single languages are no
      // choice for it.
      if (!isFullAccess(state.selectedRole))
        for (const auto& language : fixedProjectLanguages()) rows.emplace_back(languageRow(language, state));
      break;
    case S::allProjectsTitle:
    case S::allProjects:
    case S::availableProjects:
      break;
    case S::saveMember:
      // Uses the permission stored by willReloadForm and the validity last published by
      // validateForm. A change to either shows here only after a refresh.
      if (state.canSignedInUserAlterMembership && isCreateWorkflow() && !runningInMac) {
        const auto valid = validFormRelay().value();
        EntitySaveViewModel save;
        save.saveButtonText = localized("common_save");
        save.isSaveEnabled = valid.isFormValid && valid.canUserEditEntity;
        save.purpose = TransactionMode::createOrUpdate;
        rows.emplace_back(save);
      }
      break;
    case S::removeMember:
      if (!create && state.canSignedInUserAlterMembership && isCreateWorkflow() && !runningInMac) {
        EntityDeleteViewModel remove;
        remove.deleteButtonText = localized("remove_member");
        remove.shouldShowCellSeparator = true;
        remove.isDeleteEnabled = true;
        rows.emplace_back(remove);
      }
      break;
    case S::signedInUserNotice:
      // Shown on the user's own membership, which cannot be changed here. The reason from
      // lastToRunNotice follows when there is one.
      if (state.isDisplayingMembershipForSignedInUser) {
        FooterViewModel footer;
        footer.callout = localized("signed_in_user_cannot_change_their_own_access");
        if (const std::string why = lastToRunNotice(); !why.empty()) footer.callout += " " + why;
        rows.emplace_back(footer);
      }
      break;
  }
  return rows;
}

// Has to name a cell for each section, even the project ones that items() leaves empty. There is
// no default label, so a compiler can warn when a new section is not handled.
std::string CreateMemberAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<S>(path.section)) {
    case S::memberDetailsTitle:
    case S::memberRoleTitle:
    case S::allLanguagesTitle:
    case S::allProjectsTitle:
      return "HeaderTCell";
    case S::memberDetails:
      return "InvitedMemberInfoCell";
    case S::inviteOrReplaceMember:
    case S::pendingInvite:
      return "InviteMemberButtonCell";
    case S::availableRoles:
      return "RadioButtonTCell";
    case S::memberRoleDescription:
    case S::signedInUserNotice:
      return "DescriptionCell";
    case S::allLanguages:
    case S::availableLanguages:
      return "LanguageTCell";
    case S::allProjects:
    case S::availableProjects:
      return "ProjectTCell";
    case S::saveMember:
      return "EntitySaveTCell";
    case S::removeMember:
      return "EntityDeleteCell";
  }
  std::abort();  // the form has sixteen sections
}

// Valid means a first or last name, an email or a phone number, at least one language, and not the
// signed-in user. The displayed phone is tested, so a masked number counts. "Ann" with an email
// and {en} passes; the same with no language does not.
void CreateMemberAdapter::validateForm() {
  const auto state = form();
  const bool valid = (!state.memberFirstName.empty() || !state.memberLastName.empty()) &&
                     (!state.memberEmail.empty() || !state.displayedMemberPhone.empty()) &&
                     !state.selectedLanguages.empty() && state.userId != signedInUser().id;
  // Published before the refresh, because items() reads the published validity to enable the save
  // button.
  publishValidity(valid);
  refreshSectionItems(S::saveMember);
}

// Resets the whole form state, flags included. Anything needed afterwards has to be taken out
// first, as loadMember does with roleRowsMarkedByHand.
void CreateMemberAdapter::setDefaultValues() {
  setRegisteredEntity(ProjectMemberViewModel::makeEmpty());
  setSelectedItemIds({});
  changeForm([](MemberFormState& f) { f = MemberFormState{}; });
  canSignedInUserAlterMembershipRelay.accept(false);
}

// No member means a new one is created; a member means it is updated. With reload false only the
// state changes, and redrawing is left to the caller.
void CreateMemberAdapter::loadMember(const std::optional<ProjectMemberViewModel>& member, bool reload) {
  // Read and cleared before the form is filled, because setDefaultValues would wipe the flag and
  // the rows marked by hand would not be redrawn.
  const bool markedByHand = changeForm([](MemberFormState& f) { return std::exchange(f.roleRowsMarkedByHand, false); });
  if (!member) {
    setTransactionMode(TransactionMode::create);
    setDefaultValues();
  } else {
    const ProjectMemberViewModel& m = *member;
    setRegisteredEntity(m);
    // The mask is for display only. The full number goes into memberPhoneNumber, from which the
    // member is built when saving.
    const std::string masked = phoneNumberObfuscator ? phoneNumberObfuscator->obfuscate(m.phoneNumber) : m.phoneNumber;
    changeForm([&](MemberFormState& f) {
      f.choiceMade = false;
      f.memberSelected = true;
      f.userId = m.userId;
      f.isMemberRegisteredUser = m.isRegistered;
      f.memberEmail = m.email;
      f.displayedMemberPhone = masked;
      f.memberPhoneNumber = m.phoneNumber;
      f.memberFirstName = m.firstName;
      f.memberLastName = m.lastName;
      f.selectedRole = m.role;
      f.selectedLanguages = {m.languageAccess.begin(), m.languageAccess.end()};
      f.memberInvitationStatus = m.invitationStatus;
      f.memberInvitation = m.invitation;
      f.resendDate = m.invitation ? m.invitation->resendDate : std::nullopt;
      f.invitationAnswerDate = m.invitationAnswerDate;
      f.associatedUser = m.associatedUser;
      f.memberInvitationMethod = methodFor(m.email);
      // Kept so that buildProjectMember can write the invitation again with its first creation
      // date and creator.
      if (m.invitation && m.invitationStatus == InvitationStatus::notRespondedYet) {
        f.pendingInvitationCreationDate = m.invitation->creationDate;
        f.pendingInvitationCreatedBy = m.invitation->createdBy;
      }
    });
    setTransactionMode(TransactionMode::update);
  }
  if (!reload) return;
  if (markedByHand) {
    // Takes two passes: the section reload meets the flag and draws no role rows, and the full
    // reload below then draws them from fresh items.
    changeForm([](MemberFormState& f) { f.roleRowsToRedraw = true; });
    reloadSectionsRelay.accept({{S::availableRoles}, false});
  }
  reloadViewRelay.accept(true);
}

// Brings changes in the stored member into an open form without losing what the user has picked.
// It does nothing for a new member or for another member's id.
void CreateMemberAdapter::followStoredMember(const ProjectMemberViewModel& stored) {
  if (transactionMode() != TransactionMode::update || registeredEntity().id != stored.id) return;
  // What is stored is what a choice is weighed against (a save refused leaves the choice unsaved).
  if (auto entity = registeredEntity(); entity.role != stored.role || entity.languageAccess != stored.languageAccess) {
    entity.role = stored.role;
    entity.languageAccess = stored.languageAccess;
    setRegisteredEntity(entity);
  }
  const auto shown = form();
  // Returns without a reload when the invitation status, answer date and user are the ones shown,
  // so a change of role or languages alone does not redraw the form.
  if (shown.memberInvitationStatus == stored.invitationStatus && shown.invitationAnswerDate == stored.invitationAnswerDate &&
      shown.userId == stored.userId)
    return;
  // Read again because the block above may have registered a changed entity; an older copy would
  // undo that.
  auto entity = registeredEntity();
  entity.invitationStatus = stored.invitationStatus;
  entity.invitationAnswerDate = stored.invitationAnswerDate;
  entity.invitation = stored.invitation;
  entity.userId = stored.userId;
  entity.isRegistered = stored.isRegistered;
  setRegisteredEntity(entity);
  changeForm([&](MemberFormState& f) {
    f.memberInvitationStatus = stored.invitationStatus;
    f.invitationAnswerDate = stored.invitationAnswerDate;
    f.memberInvitation = stored.invitation;
    f.userId = stored.userId;
    f.isMemberRegisteredUser = stored.isRegistered;
    // Answered: nothing is left to send.
    if (stored.invitationStatus != InvitationStatus::notRespondedYet) f.memberRequiresInvitation = false;
  });
  reloadViewRelay.accept(true);
}

void CreateMemberAdapter::selectMember(const MemberSelectionViewModel& member) {
  std::string shown = member.memberObfuscatedPhone;
  if (transactionMode() != TransactionMode::update)
    shown = phoneNumberPresenter ? phoneNumberPresenter->presentablePhoneNumber(member.memberDialingCode, member.memberPhone)
                                 : member.memberPhone;
  changeForm([&](MemberFormState& f) {
    f.choiceMade = true;
    f.memberSelected = true;
    f.userId = member.userId;
    f.memberFirstName = member.memberFirstName;
    f.memberLastName = member.memberLastName;
    f.memberEmail = member.memberEmail;
    // The full number is kept in two joined halves whatever is displayed: "+1" and "5550100"
    // become "+1|~|5550100".
    f.memberPhoneNumber = member.memberDialingCode + std::string(memberPhoneSeparator) + member.memberPhone;
    f.displayedMemberPhone = shown;
    f.memberInvitationMethod = methodFor(member.memberEmail);
    f.memberRequiresInvitation = member.requiresInvitation;
    // Someone who needs no invitation counts as accepted at once. Otherwise the status stays as it
    // was, and emitMemberPayload moves it on when the member is sent.
    if (!member.requiresInvitation) f.memberInvitationStatus = InvitationStatus::accepted;
  });
  validateForm();
  reloadViewRelay.accept(true);
}

// A row id that is not a known role is ignored before anything is marked. Otherwise the choice
// counts as made, even when the role is the one already selected.
void CreateMemberAdapter::didSelectRole(const SelectableEntityViewModel& row) {
  const auto role = fromRaw<TavrineRole>(row.id);
  if (!role) return;
  // The rows now show a choice their items do not hold (the clicked row marks itself).
  changeForm([](MemberFormState& f) { f.choiceMade = f.roleRowsMarkedByHand = true; });
  const auto state = form();
  auto indexOf = [&](TavrineRole r) -> std::optional<int> {
    const auto at = std::find(state.availableRoles.begin(), state.availableRoles.end(), r);
    if (at == state.availableRoles.end()) return std::nullopt;
    return static_cast<int>(at - state.availableRoles.begin());
  };
  const int section = static_cast<int>(S::availableRoles);
  // Nothing changes for the role already chosen, but its row is sent as selected again so that the
  // list keeps it marked.
  if (*role == state.selectedRole) {
    if (auto at = indexOf(*role)) selectRowRelay.accept({IndexPath{section, *at}});
    return;
  }
  std::vector<IndexPath> deselect;
  // state was copied before the change, so this is still the old role. If that role has no row, as
  // with superUser, nothing is deselected.
  if (auto at = indexOf(state.selectedRole)) deselect.push_back({section, *at});
  const KnownLanguage all = KnownLanguage::makeAllLanguages();
  bool reload = false;
  changeForm([&](MemberFormState& f) {
    const TavrineRole old = f.selectedRole;
    f.selectedRole = *role;
    const bool hasAll = f.selectedLanguages.count(all) != 0;
    // Only crossing the full-access boundary touches the languages. Viewer with {en} to developer
    // gives {all}. Developer with {all} to viewer gives an empty set, so the form is invalid until
    // a language is picked. Viewer to translator keeps {en}.
    if (!isFullAccess(old) && isFullAccess(*role) && !hasAll) {
      f.selectedLanguages = {all};
      reload = true;
    } else if (isFullAccess(old) && !isFullAccess(*role) && hasAll) {
      f.selectedLanguages.clear();
      reload = true;
    }
  });
  if (reload) reloadViewRelay.accept(true);
  deselectRowRelay.accept(deselect);
  reloadSectionRelay.accept(S::memberRoleDescription);
  validateForm();
}

// Builds the member from the current form. An update keeps the id, creation date and creator of
// the registered entity. For a new member each call asks for a fresh id, so build once and pass
// the result on.
ProjectMemberViewModel CreateMemberAdapter::buildProjectMember(bool isDeleted) {
  const auto now = platform::docdb::Timestamp::now();
  const auto state = form();
  const auto user = signedInUser();
  const auto registered = registeredEntity();
  ProjectMemberViewModel m;
  if (transactionMode() == TransactionMode::update) {
    m.id = registered.id;
    m.creationDate = registered.creationDate;
    m.createdBy = registered.createdBy;
  } else {
    m.id = entityIdGenerator ? entityIdGenerator->newDocumentId() : std::string();
    m.creationDate = now;
    m.createdBy = user.id;
  }
  std::string phone;
  // Rebuilds the number from its first two parts: "+1|~|5550100" stays the same, and anything
  // after a second separator is dropped. Without a separator, or with either half empty, the phone
  // is empty.
  if (const auto at = state.memberPhoneNumber.find(memberPhoneSeparator); at != std::string::npos) {
    const std::string first = state.memberPhoneNumber.substr(0, at);
    std::string second = state.memberPhoneNumber.substr(at + memberPhoneSeparator.size());
    second = second.substr(0, second.find(memberPhoneSeparator));
    if (!first.empty() && !second.empty()) phone = first + std::string(memberPhoneSeparator) + second;
  }
  // An invitation carried over from loadMember keeps its creation date and creator and gets only
  // new modification data; a new one is dated now and belongs to the signed-in user. When none is
  // required, the one held by the form is passed through.
  if (state.memberRequiresInvitation) {
    InvitationViewModel invitation;
    invitation.firstName = state.memberFirstName;
    invitation.lastName = state.memberLastName;
    invitation.email = state.memberEmail;
    invitation.phoneNumber = phone;
    invitation.resendDate = state.resendDate;
    const bool carried = !state.pendingInvitationCreatedBy.empty();
    invitation.creationDate = carried ? state.pendingInvitationCreationDate : now;
    invitation.createdBy = carried ? state.pendingInvitationCreatedBy : user.id;
    invitation.modifiedDate = now;
    invitation.modifiedBy = user.id;
    m.invitation = invitation;
  } else {
    m.invitation = state.memberInvitation;
  }
  // Starts from the user held by the form, so fields not overwritten below keep their values.
  m.associatedUser = state.associatedUser;
  m.associatedUser.firstName = state.memberFirstName;
  m.associatedUser.lastName = state.memberLastName;
  m.associatedUser.email = state.memberEmail;
  m.associatedUser.phoneNumber = phone;
  m.associatedUser.id = state.userId;
  m.associatedUser.isTestUser = false;
  m.associatedUser.isAnonymous = false;
  m.permissions = state.customPermissions;
  m.userId = state.userId;
  const auto project = currentProject();
  // An owner's membership is written without a project id; the other roles are tied to the current
  // project.
  m.projectId = state.selectedRole == TavrineRole::owner ? std::string() : project.id;
  m.orgId = project.organizationId;
  m.isRegistered = state.isMemberRegisteredUser;
  m.firstName = state.memberFirstName;
  m.lastName = state.memberLastName;
  m.email = state.memberEmail;
  m.phoneNumber = phone;
  m.isSignedInUser = state.userId == user.id;
  m.role = state.selectedRole;
  m.languageAccess = {state.selectedLanguages.begin(), state.selectedLanguages.end()};
  if (avatarGenerator && imageCodec) {
    const AvatarImage avatar = avatarGenerator->generateAvatar(state.userId);
    platform::images::RgbaImage image;
    image.width = avatar.width;
    image.height = avatar.height;
    image.pixels = avatar.rgba;
    // The avatar is set only when the image has a width and encoding succeeds; a failure here does
    // not stop the save.
    if (auto png = image.width > 0 ? imageCodec->encodePng(image) : std::nullopt) m.avatar = std::move(*png);
  }
  m.invitationAnswerDate = state.invitationAnswerDate;
  m.invitationStatus = state.memberInvitationStatus;
  m.modifiedDate = now;
  m.modifiedBy = user.id;
  m.isDeleted = isDeleted;
  return m;
}

// The status changes in the form before the member is built, because buildProjectMember reads it
// from there: a member not invited yet is sent as one who has not answered yet.
void CreateMemberAdapter::emitMemberPayload() {
  changeForm([](MemberFormState& f) {
    f.choiceMade = false;
    if (f.memberInvitationStatus == InvitationStatus::notInvitedYet)
      f.memberInvitationStatus = InvitationStatus::notRespondedYet;
  });
  const auto member = buildProjectMember(false);
  if (transactionMode() == TransactionMode::create && tavrineAnalytics)
    tavrineAnalytics->logEvent(AnalyticsEvent::inviteNewMember);
  // Sent: the choice is the member's now, unless the stored one comes back (followStoredMember).
  if (transactionMode() == TransactionMode::update) setRegisteredEntity(member);
  reportSavedEntity(member, TransactionMode::createOrUpdate);
}

// A deletion is reported as a complete member with isDeleted set, built from the form in the same
// way as a save.
void CreateMemberAdapter::deleteMember() { reportDeletedEntity(buildProjectMember(true)); }

// Sends by email when there is an address, and by SMS only when there is none. An address without
// an email service does not fall back to SMS.
void CreateMemberAdapter::resendInvitation() {
  loadingIndicator.accept(LoadingMessage::invitingMember);
  const auto user = signedInUser();
  const std::string sender =
      user.isAnonymous ? localized("not_available") : personDisplayName(user.firstName, user.lastName);
  const auto state = form();
  const std::string orgName = currentOrg().name;
  InvitationNotice notice;
  notice.membershipId = registeredEntity().id;
  notice.to = state.memberEmail.empty() ? withoutSeparators(state.memberPhoneNumber) : state.memberEmail;
  notice.senderName = sender;
  notice.senderOrganizationName = orgName;
  notice.receiverName = state.memberFirstName;
  notice.inviteeHasAccount = state.isMemberRegisteredUser;
  std::optional<rx::Single<Result<bool>>> sent;
  if (!state.memberEmail.empty() && emailService)
    sent = emailService->sendInvitation(notice);
  else if (state.memberEmail.empty() && !state.memberPhoneNumber.empty() && smsService)
    sent = smsService->sendInvitation(notice);
  if (!sent) return;
  std::weak_ptr<CreateMemberAdapter> weak = std::static_pointer_cast<CreateMemberAdapter>(shared_from_this());
  // A failed result hides the indicator and shows its error, while an error of the stream itself
  // hides the indicator without an alert. The weak pointer lets an answer that comes after the
  // adapter is gone be dropped.
  sent->asObservable()
      .observeOn(networkScheduler)
      .subscribe(
          [weak](const Result<bool>& result) {
            auto self = weak.lock();
            if (!self) return;
            if (result.isSuccess()) {
              self->loadingIndicator.accept(LoadingMessage::hideWithSuccess);
              return;
            }
            self->loadingIndicator.accept(LoadingMessage::hideWithFailure);
            self->errorAlert.accept(std::make_exception_ptr(result.error()));
          },
          [weak](std::exception_ptr) {
            if (auto self = weak.lock()) self->loadingIndicator.accept(LoadingMessage::hideWithFailure);
          })
      .disposed(disposeBag);
}

// Goes through the relay instead of calling didSelectRole, so that the tap is counted as on its
// way and handled on the generic scheduler. The two language methods below do the same.
void CreateMemberAdapter::didSelectEntity(const SelectableEntityViewModel& entity, EntityType, BaseCollectionViewCell*) {
  roleSelectionRelay.accept(entity);
}

void CreateMemberAdapter::didSelectLanguage(const KnownLanguage& language) { languageSelectionRelay.accept(language); }

void CreateMemberAdapter::didDeselectLanguage(const KnownLanguage& language) {
  languageDeselectionRelay.accept(language);
}

void CreateMemberAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& h) {
  infoAlert.accept(InfoAlert{h.titleText, h.infoButtonText.value_or(""), std::nullopt});
}

// Inviting and replacing both open the list of the organization's members; the choice made there
// arrives through didSelectMember.
void CreateMemberAdapter::didTapOnInvite(const InviteMemberButtonViewModel& button) {
  if (button.purpose == InviteMemberButtonPurpose::resendInvitation)
    resendInvitation();
  else
    displayOrganizationMembers.accept(true);
}

// Title rows are 35 high on a Mac and 45 elsewhere; other sections give 0. allProjectsTitle is
// among those, as items() gives it no rows.
double CreateMemberAdapter::rowHeight(S section, bool runningInMac) {
  if (section != S::memberDetailsTitle && section != S::memberRoleTitle && section != S::allLanguagesTitle) return 0;
  return runningInMac ? 35 : 45;
}

CreateMemberAdapter::~CreateMemberAdapter() = default;

}  // namespace tavrine
