// The member card of the panels' member lists, offscreen: what it shows and reports.

#include <gtest/gtest.h>

#include <QTest>

#include "Tavrine/modules/members/rows/MemberLiteCell.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

using namespace tavrine;

namespace member_lite_cell_tests {

// Loads the cell as the panels do, then sizes and shows it, so that child widgets are laid out
// before a simulated click is sent. The caller owns the result.
template <typename Cell>
std::unique_ptr<Cell> entityRow(int width, int height) {
  std::unique_ptr<Cell> cell(loadCellFromNib<Cell>());
  cell->resize(width, height);
  cell->show();
  return cell;
}

// Logs each request as text, for example "remove:u1", so a case can compare the whole list and
// notice a doubled call. The select and remove handlers expect the entity to be a
// StatefulMemberLite.
struct MemberRequests : EntityInteractionDelegate {
  std::vector<std::string> log;
  void didRequestToSelectEntity(const platform::ui::AnyHashable& e, EntityType t) override {
    log.push_back("select:" + e.as<StatefulMemberLite>()->member.userId + ":" + std::to_string(int(t)));
  }
  void didRequestToEditEntity(const platform::ui::AnyHashable&) override { log.push_back("edit"); }
  void didRequestToRemoveEntity(const platform::ui::AnyHashable& e, EntityType) override {
    log.push_back("remove:" + e.as<StatefulMemberLite>()->member.userId);
  }
};

// Builds a row for user u1, "Ada Quill". The two last flags are independent, so a row can be both
// the signed-in user and a past member.
StatefulMemberLite memberRow(ViewWorkflow workflow, bool selected, bool you, bool past) {
  StatefulMemberLite row;
  row.id = "row";
  row.member.userId = "u1";
  row.member.firstName = "Ada";
  row.member.lastName = "Quill";
  row.member.isSignedInUser = you;
  row.member.isExMember = past;
  row.state.workflow = workflow;
  row.state.selected = selected;
  return row;
}


// One cell goes through every case, so anything left over from an earlier fill, such as a tap or a
// log entry, would show in the next one.
TEST(MemberLiteCellTest, MemberCardFollowsTheWorkflowAndReportsItsRow) {
  auto requests = std::make_shared<MemberRequests>();
  auto cell = entityRow<MemberLiteCell>(300, 50);
  EXPECT_TRUE(cell->memberName->text().isEmpty());
  // The image, and what a click on it reports (in the select workflows the click reaches the card).
  struct Case {
    ViewWorkflow workflow;
    bool selected;
    std::optional<std::string> image;
    std::vector<std::string> log;
  };
  const std::string select = "select:u1:" + std::to_string(int(EntityType::projectMember));
  // createLinkedEntity comes last on purpose for the code below: it leaves the remove image, which
  // the viewEntity check then expects to find unchanged.
  for (const Case& c : std::vector<Case>{
           {ViewWorkflow::filterCreation, true, "icon_selected_circle", {select}},
           {ViewWorkflow::selectEntity, false, "icon_not_selected_circle", {select}},
           {ViewWorkflow::manageEntity, false, std::nullopt, {}},
           {ViewWorkflow::createLinkedEntity, false, "icon_delete_reversed", {"remove:u1"}},
       }) {
    requests->log.clear();
    // Mimics the list handing the cell to another row; the two fills that follow have no reuse
    // between them.
    cell->prepareForReuse();
    cell->configure(memberRow(c.workflow, c.selected, false, false), requests);
    cell->configure(memberRow(c.workflow, c.selected, false, false), requests);  // a second fill adds no second tap
    EXPECT_EQ(cell->multiPurposeButton->imageName(), c.image) << int(c.workflow);
    QTest::mouseClick(cell->multiPurposeButton, Qt::LeftButton);
    // The list must match exactly: a stacked second tap would log the request twice, and
    // manageEntity must log nothing.
    EXPECT_EQ(requests->log, c.log) << int(c.workflow);
  }
  EXPECT_EQ(cell->memberName->text(), "Ada Quill");
  EXPECT_TRUE(cell->pastMemberOrYouIndicator->text().isEmpty());
  // Both flags are true here, and the "you" note has to win.
  cell->configure(memberRow(ViewWorkflow::viewEntity, false, true, true), requests);
  EXPECT_EQ(cell->pastMemberOrYouIndicator->text().toStdString(), platform::strings::localized("you_in_paranthesis"));
  EXPECT_EQ(cell->multiPurposeButton->imageName(), "icon_delete_reversed");  // viewEntity keeps the image
  cell->configure(memberRow(ViewWorkflow::viewEntity, false, false, true), requests);
  EXPECT_EQ(cell->pastMemberOrYouIndicator->text().toStdString(),
            platform::strings::localized("past_member_in_paranthesis"));

  // Shown as selected without a new fill; a card whose delegate is gone reports nothing.
  cell->deselectCell();
  EXPECT_EQ(cell->multiPurposeButton->imageName(), "icon_not_selected_circle");
  cell->selectCell();
  EXPECT_EQ(cell->multiPurposeButton->imageName(), "icon_selected_circle");
  cell->configure(memberRow(ViewWorkflow::selectEntity, false, false, false), requests);
  requests->log.clear();
  // After the reset, expiry proves the cell held the delegate weakly. A strong reference in the
  // cell would keep it alive and fail the last check.
  std::weak_ptr<MemberRequests> gone = requests;
  requests.reset();
  // The tap is still installed, so this click reaches the handler, which must return quietly when
  // its delegate cannot be locked.
  QTest::mouseClick(cell->clickableArea, Qt::LeftButton);
  EXPECT_TRUE(gone.expired());
}
}  // namespace member_lite_cell_tests
