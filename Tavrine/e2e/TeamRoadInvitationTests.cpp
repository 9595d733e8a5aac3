// The team road's invitation, as the two people take it: the owner invites a
// new address from the project's members as translator of German; the
// invitee signs up through the screens (the mouse on each field and button,
// typing, Enter), sees the invitation with its organisation, inviter, role
// and language, accepts it and lands in the owner's organisation.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"

namespace tavrine {
namespace {

using e2e::click;
using e2e::eventually;

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadInvitations : public TeamRoad {};

TEST_F(TeamRoadInvitations, AnInviteeSignsUpThroughTheScreensAndAcceptsTheInvitationShown) {
  ASSERT_NO_FATAL_FAILURE(ownerWithAProject());

  // --- The owner: Create a new member, Add member (the address), translator of German, Save.
  ASSERT_NO_FATAL_FAILURE(e2e::inviteByEmail(owner->hands(), "Jean Bartik", kColleagueEmail, TavrineRole::translator,
                                             {"German"}, "invite-translator"));

  // The team server's backend writes the message, for its own sender, not
  // the owner's machine. It says how the person was invited, names the
  // product as written, and (no download page set up) offers no empty link.
  std::vector<platform::identity::OutboxMessage> invitations;
  ROAD_STEP(eventually([&] {
    invitations = server->messages(platform::identity::OutboxMessage::Kind::invitation);
    return !invitations.empty();
  }, 30));
  EXPECT_TRUE(owner->outboxMessages(platform::identity::OutboxMessage::Kind::invitation).empty());
  const std::string message = invitations.back().text;
  EXPECT_EQ(invitations.back().recipient, kColleagueEmail.toStdString());
  EXPECT_NE(message.find("Grace Hopper from " + kOrganization.toStdString() + " has invited you to Tavrine."),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("with this e-mail address"), std::string::npos) << message;
  EXPECT_EQ(message.find("phone"), std::string::npos) << message;
  EXPECT_EQ(message.find("tavrine"), std::string::npos) << message;
  EXPECT_EQ(message.find("  "), std::string::npos) << message;
  EXPECT_EQ(message.find("website"), std::string::npos) << "no download page is set up: " << message;

  // --- The invitee: the welcome's button, the form by mouse and keys.
  colleague->activate();
  SignUpViewController* signUp = nullptr;
  QPointer<QWidget> clicked;
  ROAD_STEP(eventually([&] {
    if (auto* shown = dynamic_cast<WelcomeViewController*>(colleague->center()); shown && shown->view() != clicked) {
      clicked = shown->view();
      click(shown->signUpWithEmailOrPhone);
    }
    return (signUp = dynamic_cast<SignUpViewController*>(colleague->center())) != nullptr;
  }));
  ASSERT_NO_FATAL_FAILURE(e2e::signUpByMouse(*signUp, "Jean", "Bartik", kColleagueEmail, kColleaguePassword,
                                             colleague->hands(), "invitee-sign-up"));
  // The code of the server's mail, typed into its field, and Enter.
  auto* verify = colleague->centerIs<VerifyEmailViewController>(60);
  ROAD_STEP(verify);
  ROAD_STEP(eventually([&] { return verify->emailedCodeField && verify->emailedCodeField->isVisible(); }));
  std::optional<platform::identity::OutboxMessage> code;
  ROAD_STEP(eventually([&] {
    return (code = server->latestMessage(platform::identity::OutboxMessage::Kind::verifyEmail,
                                         kColleagueEmail.toStdString())) != std::nullopt;
  }, 30));
  ASSERT_NO_FATAL_FAILURE(e2e::typeByMouse(verify->emailedCodeField, QString::fromStdString(code->code)));
  QTest::keyClick(verify->emailedCodeField, Qt::Key_Return);

  // The invitation shown: the organisation, the project, who invited, the role and language.
  auto* pending = colleague->centerIs<PendingInvitationViewController>(60);
  ROAD_STEP(pending) << "the invitation waits for the invitee";
  const auto shown = e2e::shownInvitation(*pending, kOrganization);
  ROAD_STEP(shown);
  EXPECT_EQ(shown->project, kProject);
  EXPECT_EQ(shown->invitedBy, "Invited by Grace Hopper");
  EXPECT_TRUE(shown->roleAndLanguages.startsWith(QString::fromStdString(localizedTitle(TavrineRole::translator))))
      << shown->roleAndLanguages.toStdString();
  EXPECT_TRUE(shown->roleAndLanguages.contains("German")) << shown->roleAndLanguages.toStdString();
  EXPECT_TRUE(shown->accepted) << "an invitation starts accepted";
  QPushButton* accept = pending->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return accept->isVisible() && accept->isEnabled(); }, 30));
  colleague->shot("invitee-pending-invitation");
  click(accept);

  // Home, in the owner's organisation, with the project.
  colleagueHome = colleague->centerIs<HomeViewController>(60);
  ROAD_STEP(colleagueHome);
  ROAD_STEP(eventually([&] { return e2e::widgetShowing(kProject, colleagueHome->view()) != nullptr; }, 30));
  ROAD_STEP(eventually([&] {
    const auto landed = colleague->factory->userSettingsProvider->selectedOrganization();
    return landed && landed->id == organizationId;
  })) << "the invitee is in the owner's organisation";
  colleague->shot("invitee-home");
}

// The invitee already has an account, and an organisation of their own: the
// owner's program cannot see that account on the team server, so the
// invitation waits under a record made for the address; the invitee's
// program links it to the account at its next start and shows it.
TEST_F(TeamRoadInvitations, AnInviteeWithAnAccountOfTheirOwnSeesTheInvitationAtTheNextStartAndJoins) {
  ASSERT_NO_FATAL_FAILURE(openTheTeam());
  ASSERT_NO_FATAL_FAILURE(colleague->signUp(*server, "Jean", "Bartik", kColleagueEmail, kColleaguePassword));
  colleagueHome = colleague->createOrganization("Moore School");
  ROAD_STEP(colleagueHome);
  const std::string ownOrganization = colleague->factory->userSettingsProvider->selectedOrganization().value().id;

  ASSERT_NO_FATAL_FAILURE(ownerWithAProject());
  ASSERT_NO_FATAL_FAILURE(e2e::inviteByEmail(owner->hands(), "Jean Bartik", kColleagueEmail, TavrineRole::translator,
                                             {"German"}, "invite-existing-account"));
  ROAD_STEP(eventually([&] {
    return !server->messages(platform::identity::OutboxMessage::Kind::invitation).empty();
  }, 30));

  // The invitee starts the program again: the invitation waits for an answer.
  ASSERT_NO_FATAL_FAILURE(startAgain(colleague, "colleague"));
  auto* pending = colleague->centerIs<PendingInvitationViewController>(60);
  ROAD_STEP(pending) << "the invitation reaches the account";
  const auto shown = e2e::shownInvitation(*pending, kOrganization);
  ROAD_STEP(shown);
  EXPECT_EQ(shown->project, kProject);
  EXPECT_EQ(shown->invitedBy, "Invited by Grace Hopper");
  QPushButton* accept = pending->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return accept->isVisible() && accept->isEnabled(); }, 30));
  colleague->shot("existing-account-pending-invitation");
  click(accept);

  // Home in the organisation just joined.
  colleagueHome = colleague->centerIs<HomeViewController>(60);
  ROAD_STEP(colleagueHome);
  ROAD_STEP(eventually([&] {
    const auto landed = colleague->factory->userSettingsProvider->selectedOrganization();
    return landed && landed->id == organizationId;
  }, 30)) << "the invitee lands in the organisation accepted";
  ROAD_STEP(eventually([&] { return e2e::widgetShowing(kProject, colleagueHome->view()) != nullptr; }, 30));
  EXPECT_NE(ownOrganization, organizationId);
  colleague->shot("existing-account-home");
}

// The invitee signed up before the invitation and is naming a first
// organisation when it comes: the owner cannot see the account on the team
// server, so it waits under a record made for the address; the invitee's
// program links it as it comes and shows it there, with no restart.
TEST_F(TeamRoadInvitations, AnInvitationThatComesWhileTheInviteeNamesAFirstOrganisationIsShownThere) {
  ASSERT_NO_FATAL_FAILURE(openTheTeam());
  ASSERT_NO_FATAL_FAILURE(colleague->signUp(*server, "Jean", "Bartik", kColleagueEmail, kColleaguePassword));
  ROAD_STEP(colleague->centerIs<CreateOrgViewController>(60)) << e2e::describeScreen();
  colleague->shot("invitee-names-a-first-organisation");

  ASSERT_NO_FATAL_FAILURE(ownerWithAProject());
  ASSERT_NO_FATAL_FAILURE(e2e::inviteByEmail(owner->hands(), "Jean Bartik", kColleagueEmail, TavrineRole::translator,
                                             {"German"}, "invite-while-naming"));

  colleague->activate();
  auto* pending = colleague->centerIs<PendingInvitationViewController>(60);
  ROAD_STEP(pending) << "the invitation reaches the screen the invitee is on: " << e2e::describeScreen()
                     << "\nthe server's log:\n" << server->log();
  const auto shown = e2e::shownInvitation(*pending, kOrganization);
  ROAD_STEP(shown);
  EXPECT_EQ(shown->project, kProject);
  EXPECT_EQ(shown->invitedBy, "Invited by Grace Hopper");
  colleague->shot("invitee-invitation-while-naming");
  QPushButton* accept = pending->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return accept->isVisible() && accept->isEnabled(); }, 30));
  click(accept);
  colleagueHome = colleague->centerIs<HomeViewController>(60);
  ROAD_STEP(colleagueHome);
  ROAD_STEP(eventually([&] {
    const auto landed = colleague->factory->userSettingsProvider->selectedOrganization();
    return landed && landed->id == organizationId;
  }, 30)) << "the invitee lands in the organisation accepted";
}

}  // namespace
}  // namespace tavrine
