#pragma once
// The steps of an invitation that both roads take through the screens: the
// owner invites an address from the project's members, the invitee signs up
// with the mouse on each field and button, and the invitation shown is read
// off its row.

#include <QString>
#include <string>
#include <vector>

#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/shared/coded/TavrineRole.h"

namespace tavrine {
class PendingInvitationViewController;
class SignUpViewController;
}  // namespace tavrine

namespace tavrine::e2e {

// From the open project's actions: Members, Create a new member, Add member
// (the name and the address typed), the role and the languages (rows of the
// member form starting with these names) clicked, Save. Picture "<picture>".
void inviteByEmail(const RoadHands& hands, const QString& name, const QString& email, TavrineRole role,
                   const std::vector<QString>& languages, const std::string& picture);

// The sign-up form filled in with the mouse on each field, its terms ticked,
// picture "<picture>" taken, and its button clicked.
void signUpByMouse(SignUpViewController& form, const QString& first, const QString& last, const QString& email,
                   const QString& password, const RoadHands& hands, const std::string& picture);

// The first invitation row as the invitee reads it.
struct ShownInvitation {
  QString organisation, project, invitedBy, roleAndLanguages;
  bool accepted = false;
};
// Waits for an invitation row of `organisation` on the screen.
std::optional<ShownInvitation> shownInvitation(PendingInvitationViewController& screen, const QString& organisation);

// A field clicked into, then typed into.
void typeByMouse(QLineEdit* field, const QString& text);

}  // namespace tavrine::e2e
