/*
 * Drives the member form's adapter as the screen would, by loading a member, picking a person,
 * choosing roles and languages, then saving, removing or resending, and checks the rows, form
 * state and payloads that come out. Both schedulers are immediate, so the effects of a call can be
 * read on the next line without waiting. The fakes for mail, text messages and analytics record
 * what they are given, and the fixture records the payloads sent out for saving and removing. Who
 * is signed in comes from fixture fields that the adapter reads through a callback, so a change to
 * them counts only after signedInAs has run.
 */
#include <gtest/gtest.h>

#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/members/adapters/CreateMemberAdapter.h"
#include "Tavrine/modules/members/adapters/MemberAdaptersTestSupport.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace create_member_adapter_tests {

namespace rx = platform::rx;
using platform::strings::localized;
using namespace membertest;
using S = CreateMemberSection;

// One recorded invitation from either channel. The defaulted comparison covers all the fields, so
// a test can compare a whole list and thereby also notice an extra message or one sent through the
// wrong channel.
struct Sent {
  std::string channel, to, sender, organisation, receiver;
  bool hasAccount = false;
  friend bool operator==(const Sent&, const Sent&) = default;
};

struct Mail : EmailService {
  // Mutable because the sending methods are const in the service's interface and still have to
  // record.
  mutable std::vector<Sent> sent;
  rx::Single<Result<bool>> sendInviteEmail(std::string to, std::string sender, std::string organisation,
                                           std::string receiver, bool hasAccount, CommunicationLanguage) const override {
    // Recorded when the method is called, not when somebody subscribes to the result.
    sent.push_back({"mail", to, sender, organisation, receiver, hasAccount});
    // Succeeds at once, which is what lets the resend test see its progress end in
    // hideWithSuccess.
    return rx::Single<Result<bool>>::just(Result<bool>::success(true));
  }
  rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string, std::string, std::string, std::string, std::string,
                                               std::string, std::string, std::string, std::string,
                                               CommunicationLanguage) const override {
    return rx::Single<bool>::just(true);
  }
  rx::Single<bool> sendOrderConfirmation(std::string, std::string, std::string, std::string, std::string,
                                         std::string, std::string, std::string, CommunicationLanguage) const override {
    return rx::Single<bool>::just(true);
  }
};

struct Texts : SmsService {
  mutable std::vector<Sent> sent;
  rx::Single<Result<bool>> sendInviteSms(std::string to, std::string sender, std::string organisation,
                                         std::string receiver, bool hasAccount) const override {
    sent.push_back({"sms", to, sender, organisation, receiver, hasAccount});
    return rx::Single<Result<bool>>::just(Result<bool>::success(true));
  }
};

struct Analytics : TavrineAnalytics {
  mutable std::vector<AnalyticsEvent> events;
  // Keeps the kind of event and drops its parameters, so tests can tell which events were logged
  // and in what order, but not with what details.
  void logEvent(AnalyticsEvent event, const std::optional<platform::cloud::AnalyticsParameters>&) const override {
    events.push_back(event);
  }
};

// Hands out the same id on each call, so a test can name the id a new membership must get. Two new
// members built in one test therefore share it.
struct FixedIds : EntityIdGenerator {
  std::string newDocumentId() override { return "new-membership-id-01"; }
};

KnownLanguage language(const std::string& localeId) {
  auto l = KnownLanguage::makeUnknown();
  // Both ids get the same value, so rows can be checked by localeId whichever of the two the
  // adapter compares.
  l.id = l.localeId = localeId;
  l.localizedNameCountryAndIdentifier = localeId;
  return l;
}

// Picks the rows of one type out of a section's mixed items, in their order. Items of another type
// are skipped silently, so an empty result means either no rows or rows of a different type; tests
// that index the result assert its size first.
template <typename T>
std::vector<T> rowsOf(const std::vector<platform::ui::AnyHashable>& items) {
  std::vector<T> out;
  for (const auto& item : items)
    if (const auto* row = item.as<T>()) out.push_back(*row);
  return out;
}

class CreateMemberTest : public ::testing::Test {
 protected:
  // The adapter already exists here, since member initialisers run before this body. Organisation
  // and project are set before signedInAs at the end, because loading the user's context needs
  // both: the organisation to find the right membership, the project for its languages.
  CreateMemberTest() {
    auto me = UserViewModel::initEmpty();
    me.id = "carol";
    me.firstName = "Carol";
    me.lastName = "Stone";
    adapter->setSignedInUser(me);
    auto org = OrganizationViewModel::initEmpty();
    org.id = "o1";
    org.name = "Acme";
    adapter->setCurrentOrg(org);
    auto project = ProjectViewModel::makeEmpty();
    project.id = "p1";
    project.organizationId = "o1";
    // Given out of order on purpose: the form must show DE, fr, it, so a list passed through
    // unsorted would fail the language test.
    project.additionalLanguages = {language("fr"), language("DE"), language("it")};
    adapter->setCurrentProject(project);
    adapter->setCanUserEditEntity(true);
    adapter->runningInMac = false;  // the touch layout, which has save and remove rows
    adapter->bindForm();
    // Recording starts before a test can act, so values() holds the payloads from the first one
    // on.
    saved = std::make_unique<test::Events<EntityPayload>>(adapter->entityModificationRelay.asObservable());
    removed = std::make_unique<test::Events<EntityPayload>>(adapter->didIndicateToDeleteEntityRelay.asObservable());
    signedInAs(TavrineRole::owner);
  }
  // Setting the role alone changes nothing, because the adapter keeps its own copy of the
  // memberships; the reload makes it ask the callback again. Whether the shown membership may be
  // altered is read in the tests after a further willReloadForm.
  void signedInAs(TavrineRole role) {
    myRole = role;
    adapter->loadSignedInUserContext();
  }
  // Titles of the role rows in display order, with " (fixed)" added to a row that cannot be
  // chosen, so one comparison covers which roles are listed and which are locked.
  std::vector<std::string> roleNames() {
    std::vector<std::string> out;
    for (const auto& row : rowsOf<SelectableEntityViewModel>(adapter->items(S::availableRoles)))
      out.push_back(row.displayName + (row.allowsSelection ? "" : " (fixed)"));
    return out;
  }
  // Dialing code and national number are separate here; a saved member holds them joined as
  // "+44|~|7700900123".
  MemberSelectionViewModel picked(bool requiresInvitation = false) {
    return MemberSelectionViewModel::make("dan", "Dan", "Berg", {}, "dan@example.org", "7700900123", "", "+44", false,
                                          requiresInvitation, false, std::nullopt, true);
  }
  // An existing membership as the list would hand it over. An owner's has no project, since it
  // covers the whole organisation; the other roles are tied to p1, the project the fixture has
  // open.
  ProjectMemberViewModel stored(TavrineRole role, const std::string& userId = "dan") {
    auto m = member(userId, "Dan", role == TavrineRole::owner ? "" : "p1", role);
    m.languageAccess = {KnownLanguage::makeAllLanguages()};
    return m;
  }
  // Needs at least one save before it: the last payload and its first entity are read without a
  // check for their presence.
  ProjectMemberViewModel lastSaved() { return *saved->values().back().data.at(0).as<ProjectMemberViewModel>(); }

  TavrineRole myRole = TavrineRole::owner;
  std::string myProject = "p1";  // of a role held in one project
  std::shared_ptr<Mail> mail = std::make_shared<Mail>();
  std::shared_ptr<Texts> texts = std::make_shared<Texts>();
  std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
  // Declared after the fakes, since initialisers run in declaration order and the adapter is
  // handed these pointers. The callback captures the fixture itself, so it sees the values myRole
  // and myProject have when it is called, not when it was made.
  std::shared_ptr<CreateMemberAdapter> adapter = std::make_shared<CreateMemberAdapter>(
      rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(), std::make_shared<Resolver>(),
      std::make_shared<Settings>(), std::make_shared<FixedIds>(),
      [this] {
        // The membership in o2 is returned first, as a viewer. An adapter that took the first
        // entry instead of the one for the current organisation would treat the owner as a viewer,
        // and the owner tests would fail.
        MembershipViewModel mine;
        mine.orgId = "o1";
        mine.role = myRole;
        // Owner and super user hold their role for the organisation, so their project id keeps its
        // default.
        if (myRole != TavrineRole::owner && myRole != TavrineRole::superUser) mine.projectId = myProject;
        MembershipViewModel elsewhere;
        elsewhere.orgId = "o2";
        elsewhere.role = TavrineRole::viewer;
        return std::vector<MembershipViewModel>{elsewhere, mine};
      },
      std::make_shared<OneColourAvatars>(), nullptr, mail, texts, std::make_shared<PhoneNumberObfuscatorImpl>(),
      std::make_shared<PhoneNumberPresenterImpl>(), analytics);
  std::unique_ptr<test::Events<EntityPayload>> saved, removed;
};

TEST_F(CreateMemberTest, RolesOfferedFollowTheSignedInUsersRoleAndNoOneIsOfferedSuperUser) {
  const auto title = [](TavrineRole r) { return localizedTitle(r); };
  adapter->loadMember(std::nullopt, false);
  EXPECT_EQ(roleNames(), (std::vector<std::string>{title(TavrineRole::owner), title(TavrineRole::developer),
                                                   title(TavrineRole::translator), title(TavrineRole::viewer)}));
  EXPECT_EQ(adapter->form().availableRoles.size(), 4u);
  signedInAs(TavrineRole::developer);
  // The offered roles change without loading the member again: owner drops out and three remain.
  EXPECT_EQ(roleNames(), (std::vector<std::string>{title(TavrineRole::developer), title(TavrineRole::translator),
                                                   title(TavrineRole::viewer)}));

  // A developer shown an owner's membership can change nothing of it.
  adapter->loadMember(stored(TavrineRole::owner), false);
  // Recomputes whether the signed-in user may alter the membership now loaded, which the next line
  // reads.
  adapter->willReloadForm();
  EXPECT_FALSE(adapter->form().canSignedInUserAlterMembership);
  for (const auto& name : roleNames()) EXPECT_TRUE(name.ends_with("(fixed)")) << name;
  // Guards the loop above, which would also pass on an empty list. The owner row is listed here,
  // though locked, because it is the role the member holds.
  EXPECT_EQ(roleNames().size(), 4u);
  EXPECT_TRUE(adapter->items(S::saveMember).empty());
  EXPECT_TRUE(adapter->items(S::removeMember).empty());
  EXPECT_TRUE(adapter->items(S::inviteOrReplaceMember).empty());

  // A developer of the project changes a translator into a project's role, never an owner.
  adapter->loadMember(stored(TavrineRole::translator), false);
  adapter->willReloadForm();
  EXPECT_TRUE(adapter->form().canSignedInUserAlterMembership);
  EXPECT_EQ(roleNames(), (std::vector<std::string>{title(TavrineRole::owner) + " (fixed)", title(TavrineRole::developer),
                                                   title(TavrineRole::translator), title(TavrineRole::viewer)}));
  // A developer of another project sets nobody's role in this one.
  myProject = "p2";
  // The project is changed before this call because the callback reads it during the reload. The
  // developer now has rights in p2 while the form still works on p1.
  signedInAs(TavrineRole::developer);
  adapter->willReloadForm();
  EXPECT_FALSE(adapter->form().canSignedInUserAlterMembership);
  for (const auto& name : roleNames()) EXPECT_TRUE(name.ends_with("(fixed)")) << name;
  // The same holds for a new member: a developer of p2 cannot add anybody to p1.
  adapter->loadMember(std::nullopt, false);
  adapter->willReloadForm();
  EXPECT_FALSE(adapter->form().canSignedInUserAlterMembership);
}

TEST_F(CreateMemberTest, FullAccessRolesWorkOnAllLanguagesAndLimitedOnesOnTheChosenProjectLanguages) {
  // Subscribed before the first choice, so that back() below is the list sent by the latest one.
  test::Events<std::vector<platform::ui::IndexPath>> deselected(adapter->deselectRowRelay.asObservable());
  adapter->loadMember(std::nullopt, false);
  adapter->selectMember(picked());
  auto languageRows = [&] {
    std::vector<std::string> out;
    for (const auto& row : rowsOf<LanguageSelectionViewModel>(adapter->items(S::availableLanguages)))
      out.push_back(row.language.localeId + (row.isSelected ? "*" : ""));
    return out;
  };
  auto roleRow = [&](TavrineRole role) {
    SelectableEntityViewModel row;
    row.id = std::string(toRaw(role));
    return row;
  };
  // Project languages sorted without regard to case; nothing chosen yet for the viewer.
  EXPECT_EQ(languageRows(), (std::vector<std::string>{"DE", "fr", "it"}));
  // A new member starts as viewer, a limited role, which needs at least one language before the
  // form is valid.
  EXPECT_FALSE(adapter->validFormRelay().value().isFormValid);

  adapter->didSelectLanguage(language("fr"));
  adapter->didSelectLanguage(language("it"));
  EXPECT_EQ(languageRows(), (std::vector<std::string>{"DE", "fr*", "it*"}));
  EXPECT_TRUE(adapter->validFormRelay().value().isFormValid);
  // All languages replace the chosen ones; one language replaces all languages again.
  adapter->didSelectLanguage(KnownLanguage::makeAllLanguages());
  EXPECT_EQ(adapter->form().selectedLanguages, (std::set<KnownLanguage>{KnownLanguage::makeAllLanguages()}));
  // Paths are section and row. All three language rows in section 9 are deselected, including DE
  // in row 0, which was not chosen.
  EXPECT_EQ(deselected.values().back(), (std::vector<platform::ui::IndexPath>{{9, 0}, {9, 1}, {9, 2}}));
  adapter->didSelectLanguage(language("DE"));
  EXPECT_EQ(languageRows(), (std::vector<std::string>{"DE*", "fr", "it"}));
  // The opposite direction: choosing DE clears the single all-languages row, section 8, row 0.
  EXPECT_EQ(deselected.values().back(), (std::vector<platform::ui::IndexPath>{{8, 0}}));

  // A role is recognised by the row's id, which holds its raw name; the rest of the row can stay
  // at its defaults. DE was selected until now and gives way to all languages.
  adapter->didSelectEntity(roleRow(TavrineRole::developer), EntityType::role, nullptr);
  EXPECT_EQ(adapter->form().selectedRole, TavrineRole::developer);
  EXPECT_EQ(adapter->form().selectedLanguages, (std::set<KnownLanguage>{KnownLanguage::makeAllLanguages()}));
  EXPECT_TRUE(languageRows().empty());
  const auto all = rowsOf<LanguageSelectionViewModel>(adapter->items(S::allLanguages));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].isSelected);
  // Selected but locked: a full-access role leaves no choice of languages.
  EXPECT_FALSE(all[0].allowsSelection);

  adapter->didSelectEntity(roleRow(TavrineRole::viewer), EntityType::role, nullptr);
  // Going back to a limited role does not bring DE back. The selection starts empty, so the form
  // is invalid until a language is chosen again.
  EXPECT_TRUE(adapter->form().selectedLanguages.empty());
  EXPECT_FALSE(adapter->validFormRelay().value().isFormValid);
  // Not a role: ignored.
  SelectableEntityViewModel other;
  other.id = "not-a-role";
  adapter->didSelectEntity(other, EntityType::role, nullptr);
  EXPECT_EQ(adapter->form().selectedRole, TavrineRole::viewer);
}

TEST_F(CreateMemberTest, SavingReportsTheBuiltMemberWithItsInvitationStatusAndProject) {
  adapter->loadMember(std::nullopt, false);
  // With an invitation required, the saved member is notRespondedYet and carries an invitation
  // created by the signed-in user, carol.
  adapter->selectMember(picked(true));
  adapter->didSelectLanguage(language("fr"));
  adapter->emitMemberPayload();
  ASSERT_EQ(saved->values().size(), 1u);
  auto m = lastSaved();
  EXPECT_EQ(m.id, "new-membership-id-01");
  EXPECT_EQ(m.invitationStatus, InvitationStatus::notRespondedYet);
  ASSERT_TRUE(m.invitation);
  EXPECT_EQ(m.invitation->createdBy, "carol");
  EXPECT_EQ(m.phoneNumber, "+44|~|7700900123");
  EXPECT_EQ(m.projectId, "p1");
  EXPECT_EQ(m.orgId, "o1");
  // A new member takes one timestamp for both dates.
  EXPECT_EQ(m.creationDate, m.modifiedDate);
  EXPECT_EQ(analytics->events, (std::vector<AnalyticsEvent>{AnalyticsEvent::inviteNewMember}));

  // A person who needs no invitation is saved as accepted; an owner belongs to the whole organisation.
  adapter->loadMember(std::nullopt, false);
  auto known = picked(false);
  // The number itself stays filled in, so the empty phone expected below comes from the missing
  // dialing code alone.
  known.memberDialingCode = "";
  adapter->selectMember(known);
  adapter->didSelectEntity([] {
    SelectableEntityViewModel row;
    row.id = std::string(toRaw(TavrineRole::owner));
    return row;
  }(), EntityType::role, nullptr);
  adapter->emitMemberPayload();
  m = lastSaved();
  EXPECT_EQ(m.invitationStatus, InvitationStatus::accepted);
  EXPECT_FALSE(m.invitation);
  EXPECT_EQ(m.projectId, "");
  EXPECT_EQ(m.phoneNumber, "");  // no dialing code: no phone

  // An existing member keeps its id and creation; removing reports a deleted copy.
  auto existing = stored(TavrineRole::translator);
  // A fixed date in the distant past, so a creation date made anew while removing would be
  // noticed.
  existing.creationDate = platform::docdb::Timestamp(3, 0);
  adapter->loadMember(existing, false);
  adapter->deleteMember();
  // Removing sends its payload through its own relay, with the delete mode and a copy of the
  // member marked as deleted.
  ASSERT_EQ(removed->values().size(), 1u);
  const auto gone = *removed->values()[0].data.at(0).as<ProjectMemberViewModel>();
  EXPECT_EQ(removed->values()[0].transactionMode, TransactionMode::delete_);
  EXPECT_TRUE(gone.isDeleted);
  EXPECT_EQ(gone.id, existing.id);
  EXPECT_EQ(gone.creationDate, existing.creationDate);
}

TEST_F(CreateMemberTest, APendingInvitationIsResentByMailOrElseByTextWithoutTheSeparator) {
  test::Events<LoadingMessage> progress(adapter->loadingIndicator.asObservable());
  auto pending = stored(TavrineRole::translator);
  pending.invitationStatus = InvitationStatus::notRespondedYet;
  pending.phoneNumber = "+44|~|7700900123";
  adapter->loadMember(pending, false);
  const auto button = rowsOf<InviteMemberButtonViewModel>(adapter->items(S::pendingInvite));
  ASSERT_EQ(button.size(), 1u);
  EXPECT_EQ(button[0].purpose, InviteMemberButtonPurpose::resendInvitation);
  // The tap goes through the button the section offered. The member has both an address and a
  // phone number here, and mail is the channel used.
  adapter->didTapOnInvite(button[0]);
  // Without an address the same member can be reached by phone only, so the second resend goes out
  // as a text.
  pending.email.clear();
  adapter->loadMember(pending, false);
  adapter->resendInvitation();

  // One entry in each list also shows that neither resend used both channels. The stored
  // "+44|~|7700900123" reaches the text service as "+447700900123".
  EXPECT_EQ(mail->sent, (std::vector<Sent>{{"mail", "dan@example.org", "Carol Stone", "Acme", "Dan", false}}));
  EXPECT_EQ(texts->sent, (std::vector<Sent>{{"sms", "+447700900123", "Carol Stone", "Acme", "Dan", false}}));
  EXPECT_EQ(progress.values(), (std::vector<LoadingMessage>{LoadingMessage::invitingMember, LoadingMessage::hideWithSuccess,
                                                            LoadingMessage::invitingMember, LoadingMessage::hideWithSuccess}));
  // A signed-in translator is not offered the resend.
  signedInAs(TavrineRole::translator);
  EXPECT_TRUE(adapter->items(S::pendingInvite).empty());
}

TEST_F(CreateMemberTest, TheSignedInUsersOwnMembershipShowsTheNoticeAndCannotBeSavedOrRemoved) {
  // The user id equals that of the fixture's signed-in user, which makes this her own membership.
  // She is an owner here, so what blocks the change is whose membership it is, not a lack of
  // rights.
  adapter->loadMember(stored(TavrineRole::translator, "carol"), false);
  adapter->willReloadForm();
  adapter->validateForm();
  EXPECT_TRUE(adapter->form().isDisplayingMembershipForSignedInUser);
  EXPECT_FALSE(adapter->canSignedInUserAlterMembershipRelay.value());
  // The role and languages are complete, yet the form is invalid because the membership may not be
  // altered.
  EXPECT_FALSE(adapter->validFormRelay().value().isFormValid);
  const auto notice = rowsOf<FooterViewModel>(adapter->items(S::signedInUserNotice));
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0].callout, localized("signed_in_user_cannot_change_their_own_access"));
  EXPECT_TRUE(adapter->items(S::saveMember).empty());
  EXPECT_TRUE(adapter->items(S::removeMember).empty());

  // Somebody else's membership may be saved and removed by an owner.
  adapter->loadMember(stored(TavrineRole::translator), false);
  adapter->willReloadForm();
  EXPECT_TRUE(adapter->form().canSignedInUserAlterMembership);
  EXPECT_EQ(adapter->items(S::saveMember).size(), 1u);
  EXPECT_EQ(adapter->items(S::removeMember).size(), 1u);
}

}  // namespace create_member_adapter_tests
}  // namespace tavrine
