/*
 * Plays the owner's and the invitee's parts in an invitation by clicking and typing in the real
 * screens. After nearly each action it polls until the screen or its adapter shows the effect,
 * since the next widget may not exist before then. Inviting goes from the members list to the
 * member form, through the invite sheet and back to the form, where role and languages are chosen
 * before saving. Signing up and reading the pending invitation are separate steps for the caller
 * to join. A failed step ends the function it is in.
 */
#include "Tavrine/e2e/InvitationRoadSteps.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/members/adapter/CreateMemberAdapter.h"
#include "Tavrine/members/screens/CreateMemberViewController.h"
#include "Tavrine/members/screens/InviteNewMemberViewController.h"
#include "Tavrine/members/screens/ManageMembersViewController.h"
#include "Tavrine/members/screens/MemberCells.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"

namespace tavrine::e2e {

namespace {

// ASSERT_TRUE returns from the enclosing function, so this works only in functions and lambdas
// returning void. A caller goes on after such a return unless it wraps the call in
// ASSERT_NO_FATAL_FAILURE, as the typing calls below are.
#define STEP(condition) ASSERT_TRUE(condition) << describeScreen()

using S = CreateMemberSection;

// Null when the cell at that place is of another class, so callers poll it until the row they need
// is there.
template <class Cell>
Cell* formRow(CreateMemberViewController& form, S section, int item = 0) {
  return dynamic_cast<Cell*>(form.mainTableView->cellForItem({static_cast<int>(section), item}));
}

}  // namespace

void typeByMouse(QLineEdit* field, const QString& text) {
  STEP(field);
  // A click into a window makes it the active one, as the window manager does.
  if (QWidget* top = field->window(); top && QApplication::activeWindow() != top) {
    // activateWindow() only asks the window system, which may answer later or not at all;
    // setActiveWindow() makes Qt treat the window as active at once, which keyboard focus depends
    // on.
    top->activateWindow();
    QApplication::setActiveWindow(top);
  }
  click(field);
  STEP(eventually([&] { return field->hasFocus(); }, 5));
  // Keys go in at the cursor and nothing is cleared first, so a field that already holds text
  // keeps it.
  QTest::keyClicks(field, text);
}

void inviteByEmail(const RoadHands& hands, const QString& name, const QString& email, TavrineRole role,
                   const std::vector<QString>& languages, const std::string& picture) {
  click(hands.showing(QString::fromStdString(platform::strings::localized("title_members"))));
  ManageMembersViewController* members = nullptr;
  STEP(eventually([&] { return (members = dynamic_cast<ManageMembersViewController*>(hands.center())) != nullptr; }));
  CreateNewCCell* create = nullptr;
  STEP(eventually([&] {
    return (create = dynamic_cast<CreateNewCCell*>(members->mainCollectionView->cellForItem({1, 0}))) != nullptr;
  }));
  click(create->createNewButtonContainer);
  std::shared_ptr<CreateMemberViewController> form;
  // The screen holds its inspector weakly; the shared pointer taken here keeps the form alive for
  // the remaining steps.
  STEP(eventually([&] { return (form = members->inspectorVC.lock()) != nullptr && form->view()->isVisible(); }));
  InviteMemberButtonCell* invite = nullptr;
  STEP(eventually([&] { return (invite = formRow<InviteMemberButtonCell>(*form, S::inviteOrReplaceMember)); }));
  click(invite->macInviteButton);
  InviteNewMemberViewController* sheet = nullptr;
  STEP(eventually([&] {
    auto* presented = dynamic_cast<platform::ui::NavigationController*>(form->presentedViewController());
    return presented && (sheet = dynamic_cast<InviteNewMemberViewController*>(presented->topViewController()));
  }));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(sheet->invitedMemberName->field, name));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(sheet->invitedMemberEmail->field, email));
  STEP(eventually([&] { return sheet->macStyleBottomBar->primaryButton->isEnabled(); }));
  click(sheet->macStyleBottomBar->primaryButton);
  STEP(eventually([&] { return form->presentedViewController() == nullptr; }));
  // The sheet's closing alone doesn't show that the form took the invitee over, so the adapter's
  // e-mail is awaited too before a role is chosen.
  STEP(eventually([&] { return form->createMemberAdapter->form().memberEmail == email.toStdString(); }));
  RadioButtonTCell* roleRow = nullptr;
  STEP(eventually([&] {
    // Found afresh at each poll, so that a cell seen in an earlier poll is never clicked. Only the
    // first six role rows are looked at.
    roleRow = nullptr;
    for (int i = 0; i < 6 && !roleRow; ++i)
      if (auto* r = formRow<RadioButtonTCell>(*form, S::availableRoles, i);
          r && r->viewModel && r->viewModel->id == std::string(toRaw(role)))
        roleRow = r;
    return roleRow != nullptr;
  }));
  click(roleRow->contentView);
  STEP(eventually([&] { return form->createMemberAdapter->form().selectedRole == role; }));
  for (const auto& language : languages) {
    LanguageTCell* row = nullptr;
    STEP(eventually([&] {
      // The first row whose plain text starts with the name wins: "Spanish" would also take a row
      // reading "Spanish (Mexico)" if that came first.
      row = nullptr;
      for (int i = 0; i < form->mainTableView->numberOfItems(static_cast<int>(S::availableLanguages)); ++i)
        if (auto* r = formRow<LanguageTCell>(*form, S::availableLanguages, i);
            r && r->languageName && plainText(r->languageName).startsWith(language))
          row = r;
      return row != nullptr;
    })) << language.toStdString();
    // Counted before the click, as the wait needs exactly one more: with two languages selected it
    // ends at three.
    const auto before = form->createMemberAdapter->form().selectedLanguages.size();
    click(row->contentView);
    STEP(eventually([&] { return form->createMemberAdapter->form().selectedLanguages.size() == before + 1; }));
  }
  if (hands.shot) hands.shot(picture);
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  STEP(eventually([&] { return save->isVisible() && save->isEnabled(); }));
  click(save);
  // Expects a list that starts with fewer than two items: with the owner alone in it, the invitee
  // makes two.
  STEP(eventually([&] { return members->mainCollectionView->numberOfItems(0) >= 2; }, 30)) << "the invitee is listed";
}

// Returns right after the last click; waiting for the account or the next screen is left to the
// caller.
void signUpByMouse(SignUpViewController& form, const QString& first, const QString& last, const QString& email,
                   const QString& password, const RoadHands& hands, const std::string& picture) {
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.firstNameTextField, first));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.lastNameTextField, last));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.usernameTextField, email));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.passwordTextField, password));
  STEP(eventually([&] {
    // Clicked only while unticked, because a second click would take the tick away again; a click
    // that had no effect is repeated at the next poll.
    if (!form.tosAcceptanceCheckbox->isChecked()) click(form.tosAcceptanceCheckbox);
    return form.tosAcceptanceCheckbox->isChecked();
  }));
  STEP(eventually([&] { return form.signUpButtonMac->isEnabled(); }));
  if (hands.shot) hands.shot(picture);
  click(form.signUpButtonMac);
}

// Gives nothing when the row for `organisation` doesn't appear in time, leaving the caller to
// judge that, and otherwise a copy of the row's texts.
std::optional<ShownInvitation> shownInvitation(PendingInvitationViewController& screen, const QString& organisation) {
  PendingInviteTCell* row = nullptr;
  const bool shown = eventually([&] {
    row = dynamic_cast<PendingInviteTCell*>(screen.mainTableView->cellForItem({1, 0}));
    // The inviter's name comes a moment after the row.
    return row && row->orgName->text() == organisation && !row->invitedBy->text().isEmpty();
  }, 30);
  if (!shown) return std::nullopt;
  // Acceptance is read from whether the check mark's label holds a picture.
  return ShownInvitation{row->orgName->text(), row->projectName->text(), row->invitedBy->text(),
                         row->roleAndLanguages->text(), !row->acceptedCheckMark->pixmap().isNull()};
}

}  // namespace tavrine::e2e
