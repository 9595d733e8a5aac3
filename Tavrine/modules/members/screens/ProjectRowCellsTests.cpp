// The project picker's rows and the project member cards of the member lists,
// in a window.
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/members/screens/ProjectRowCells.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace project_row_cells_tests {

namespace ui = platform::ui;
using platform::strings::localized;

// The scheduler and the colours are set up once for the suite, before the first test creates a
// widget.
class ProjectRowCellsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }
};

// Records the calls as "+id" and "-id" in one list, so a single comparison checks the kind, the
// project and the order.
struct ProjectPicks : SingleProjectSelectionDelegate {
  std::vector<std::string> events;
  void didSelectProject(const ProjectViewModel& p) override { events.push_back("+" + p.id); }
  void didDeselectProject(const ProjectViewModel& p) override { events.push_back("-" + p.id); }
};

// Leaves the icon path unset and gives the name a background highlight, which the test expects to
// find again as a style in the label's HTML.
ProjectSelectionViewModel pickerRow(const std::string& id, bool allowsSelection) {
  ProjectSelectionViewModel row;
  row.project = ProjectViewModel::makeEmpty();
  row.project.id = id;
  row.project.name = "Atlas";
  row.highlightedText = AttributedText("Atlas", {{0, 3, "backgroundColor", "#400a84ff"}});
  row.allowsSelection = allowsSelection;
  row.shouldShowCellSeparator = true;
  return row;
}

// Follows one cell through clicks, outside selection changes and reuse, with the recorded events
// showing which of these reach the delegate.
TEST_F(ProjectRowCellsTest, ProjectPickerRowsFlipOnClickAndTellThePickerOnly) {
  auto picks = std::make_shared<ProjectPicks>();
  ProjectTCell cell;
  cell.resize(320, 40);
  cell.show();
  cell.configure(pickerRow("p1", true), picks);
  // isHidden() reads the widget's own hidden state, so the checks on the icon, separator and tick
  // don't depend on whether a parent is on screen.
  EXPECT_TRUE(cell.projectIcon->isHidden());  // no local icon
  EXPECT_EQ(cell.accessibleName(), "Atlas");
  EXPECT_TRUE(cell.projectName->text().contains("background-color"));
  EXPECT_FALSE(cell.cellSeparator->isHidden());
  // The row starts unselected, so the first click must tick and report "+p1", and the second must
  // clear and report "-p1".
  QTest::mouseClick(cell.contentView, Qt::LeftButton);
  EXPECT_FALSE(cell.selectedStatus->isHidden());
  QTest::mouseClick(cell.contentView, Qt::LeftButton);
  EXPECT_TRUE(cell.selectedStatus->isHidden());
  EXPECT_EQ(picks->events, (std::vector<std::string>{"+p1", "-p1"}));
  // The picker's own changes send nothing.
  cell.selectCell();
  EXPECT_FALSE(cell.selectedStatus->isHidden());
  // The stored flag is checked as well as the tick, since the next click would start from it.
  EXPECT_TRUE(cell.projectSelectionInfo->isSelected);
  cell.deselectCell();
  EXPECT_EQ(picks->events.size(), 2u);
  // Reused for a row without selection, the old tap is gone.
  cell.prepareForReuse();
  // The delegate is passed again, so an unchanged count of two shows that the tap is missing, not
  // that nobody was listening.
  cell.configure(pickerRow("p2", false), picks);
  QTest::mouseClick(cell.contentView, Qt::LeftButton);
  EXPECT_EQ(picks->events.size(), 2u);
  EXPECT_TRUE(cell.selectedStatus->isHidden());
}

// Writes the kind of request and the member's id into one ordered list shared by the cards under
// test.
struct MemberRequests : EntityInteractionDelegate2 {
  std::vector<std::string> events;
  // Relies on the payload being a ProjectMemberViewModel, which is what the card wraps in each of
  // its four requests.
  static std::string id(const ui::AnyHashable& e) { return e.as<ProjectMemberViewModel>()->id; }
  void didSelectEntity(const ui::AnyHashable& e, EntityType) override { events.push_back("select " + id(e)); }
  void didRequestToEditEntity(const ui::AnyHashable& e, EntityType) override { events.push_back("edit " + id(e)); }
  void didRequestToDeleteEntity(const ui::AnyHashable& e, EntityType) override { events.push_back("delete " + id(e)); }
  void didRequestToRemoveEntity(const ui::AnyHashable& e, EntityType) override { events.push_back("remove " + id(e)); }
};

// Makes an accepted translator, so neither mark appears unless a test changes the invitation
// status or the signed-in flag. The locales become languages in the given order.
ProjectMemberViewModel memberWith(const std::string& id, std::vector<std::string> locales) {
  ProjectMemberViewModel m;
  m.id = id;
  m.firstName = "Ada";
  m.lastName = "Stone";
  m.role = TavrineRole::translator;
  m.invitationStatus = InvitationStatus::accepted;
  for (const auto& l : locales)
    m.languageAccess.push_back(
        LanguageProviderImpl::makeKnownLanguage(l, LanguageProviderImpl::resolveBaseLanguage(l)));
  return m;
}

// Counts images rather than visible widgets, because unused flag views stay in the row and are
// merely blank.
int flagsShown(const ProjectMemberCell& cell) {
  int n = 0;
  for (const auto& f : cell.languageFlags) n += f->hasImage() ? 1 : 0;
  return n;
}

// The three cards cover the cases around the flag limit: one language too many, exactly five, and
// an all-languages entry. They are then clicked, reused and cut off from their delegate.
TEST_F(ProjectRowCellsTest, ProjectMemberCardsShowMarksFlagsAndSendRequestsByWorkflow) {
  auto requests = std::make_shared<MemberRequests>();
  UiState manage;
  manage.workflow = ViewWorkflow::manageEntity;
  auto six = memberWith("m6", {"de_DE", "fr_FR", "es_ES", "it_IT", "ja_JP", "pt_BR"});
  // Both conditions for a mark hold for this member, which proves that "you" wins over "pending".
  six.isSignedInUser = true;
  six.invitationStatus = InvitationStatus::notRespondedYet;
  auto pending = memberWith("m5", {"de_DE", "fr_FR", "es_ES", "it_IT", "ja_JP"});
  pending.invitationStatus = InvitationStatus::notRespondedYet;
  auto everything = memberWith("mall", {"de_DE", "fr_FR"});
  // Added last on purpose: the worldwide flag must win even though two ordinary languages come
  // before it.
  everything.languageAccess.push_back(KnownLanguage::makeAllLanguages());

  QWidget board;
  auto* column = new QVBoxLayout(&board);
  std::vector<ProjectMemberCell*> cells;
  for (int i = 0; i < 3; ++i) {
    // The board is the parent and deletes the cards when it goes out of scope, so the vector holds
    // plain pointers.
    cells.push_back(new ProjectMemberCell(&board));
    column->addWidget(cells.back());
  }
  board.resize(420, 330);
  board.show();
  cells[0]->configure(six, manage, requests);
  cells[1]->configure(pending, manage, requests);
  UiState linked;
  linked.workflow = ViewWorkflow::createLinkedEntity;
  cells[2]->configure(everything, linked, requests);
  test::saveScreenshot(board, "project-member-cells.png");

  EXPECT_EQ(cells[0]->youIndicator->text().toStdString(), localized("you_in_paranthesis"));
  EXPECT_EQ(flagsShown(*cells[0]), 5);
  // Six languages minus five flags leave one for the label.
  EXPECT_EQ(cells[0]->moreLanguagesLabel->text().toStdString(), "+ 1 more");
  EXPECT_EQ(cells[1]->youIndicator->text().toStdString(), localized("pending_in_paranthesis"));
  EXPECT_EQ(flagsShown(*cells[1]), 5);
  EXPECT_TRUE(cells[1]->moreLanguagesLabel->text().isEmpty());
  // Three entries, yet one flag, because the all-languages entry replaces the others.
  EXPECT_EQ(flagsShown(*cells[2]), 1);
  EXPECT_TRUE(cells[2]->moreLanguagesLabel->text().isEmpty());
  EXPECT_TRUE(cells[2]->youIndicator->text().isEmpty());
  EXPECT_EQ(cells[0]->memberName->text(), "Ada Stone");
  EXPECT_EQ(cells[0]->memberRole->text().toStdString(), localizedTitle(TavrineRole::translator));

  // A managing list edits on a click; a linked list removes with its button.
  QTest::mouseClick(cells[0]->clickableArea, Qt::LeftButton);
  EXPECT_EQ(cells[2]->multiPurposeButton->imageName(), std::optional<std::string>("icon_delete_reversed"));
  // A name that doesn't exist gives the placeholder picture, so a difference from it shows that
  // the remove icon was really found.
  EXPECT_NE(kitImage("icon_delete_reversed", 22).toImage(), kitImage("no_such_image", 22).toImage())
      << "the remove button shows the catalogue's placeholder";
  // The click goes to the button itself, since in this workflow the card around it has no tap.
  QTest::mouseClick(cells[2]->multiPurposeButton, Qt::LeftButton);
  EXPECT_EQ(requests->events, (std::vector<std::string>{"edit m6", "remove mall"}));

  // The menu: edit and delete while interaction is on, else inspect, which edits.
  auto commands = cells[0]->contextMenuCommands();
  // Asserts rather than expects, because the lines below index into the vector.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].first, localized("common_edit"));
  EXPECT_EQ(commands[1].first, localized("common_delete"));
  // Runs the command directly, as opening the menu would block the test until it is closed. The
  // resulting "delete m6" is checked further down.
  commands[1].second();
  UiState locked = manage;
  locked.userInteractionStatus = UserInteractionStatus::insufficientPermissions;
  // Needed before the second configure, which would otherwise add another edit tap to the one
  // already on the card.
  cells[1]->prepareForReuse();
  cells[1]->configure(pending, locked, requests);
  commands = cells[1]->contextMenuCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].first, localized("common_inspect"));
  // The inspect command must show up as "edit m5" in the list compared next.
  commands[0].second();
  EXPECT_EQ(requests->events, (std::vector<std::string>{"edit m6", "remove mall", "delete m6", "edit m5"}));

  // A selecting list shows circles; the list's own changes flip them.
  UiState selecting;
  selecting.workflow = ViewWorkflow::selectEntity;
  selecting.selected = true;
  cells[1]->prepareForReuse();
  cells[1]->configure(pending, selecting, requests);
  EXPECT_EQ(cells[1]->multiPurposeButton->imageName(), std::optional<std::string>("icon_selected_circle"));
  cells[1]->deselectCell();
  EXPECT_EQ(cells[1]->multiPurposeButton->imageName(), std::optional<std::string>("icon_not_selected_circle"));

  // Without the list's adapter, or before any configuration, requests go nowhere.
  requests.reset();
  // The cards hold the delegate weakly, so the reset above destroyed it. The model is still there,
  // and the request must stop at the failed lock.
  cells[0]->didRequestToEditEntity();
  ProjectMemberCell fresh;
  // This card has neither a model nor a delegate. Nothing is asserted: the test passes if both
  // calls return without crashing.
  fresh.didRequestToDeleteEntity();
}

}  // namespace project_row_cells_tests
}  // namespace tavrine
