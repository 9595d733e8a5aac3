// The naming step of the task wizard: its rows, when saving is possible, and
// what reaches the host.
#include <gtest/gtest.h>

#include "Tavrine/tasks/adapters/SaveTaskAdapter.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace save_task_adapter_tests {

namespace ui = platform::ui;

// Subscribes to both outgoing relays before each test and gathers what they send.
struct SaveTaskStep : ::testing::Test {
  std::shared_ptr<SaveTaskAdapter> adapter = std::make_shared<SaveTaskAdapter>();
  // One list for both relays, so the order between a save and a cancel can be checked too; the
  // prefix tells them apart.
  std::vector<std::string> reports;
  // Declared last and so destroyed first: the subscriptions end before the list they write to goes
  // away.
  platform::rx::DisposeBag bag;
  SaveTaskStep() {
    adapter->didSaveTaskWithName.asObservable().subscribe([this](const std::string& n) { reports.push_back("name:" + n); })
        .disposed(bag);
    adapter->cancelFlowRelay.asObservable().subscribe([this](bool) { reports.push_back("cancel"); }).disposed(bag);
  }
  // Builds the save row (section 2) anew at each call, so it reflects the latest edit. The flag is
  // copied out before the temporary row dies.
  bool saveEnabled() const { return adapter->viewModel({2, 0}).as<EntitySaveViewModel>()->isSaveEnabled; }
};

TEST_F(SaveTaskStep, FourOneRowSectionsWithTheirCellsAndDesktopHeights) {
  EXPECT_EQ(SaveTaskAdapter::numberOfSections(), 4);
  EXPECT_EQ(SaveTaskAdapter::numberOfItems(3), 1);
  // Four is the first number past the last section; the lookup, the row count and the row itself
  // must all treat it as absent.
  EXPECT_EQ(SaveTaskAdapter::numberOfItems(4), 0);
  EXPECT_FALSE(saveTaskSection(4));
  EXPECT_FALSE(adapter->viewModel({4, 0}).hasValue());
  struct Row {
    const char* cell;
    int height;
    bool estimated;
    int top;
  };
  // In section order. Heights are tablet sizes x 0.77, rounded: 50 gives 38.5 and so 39, 96 gives
  // 73.92 and so 74, 150 gives 115.5 and so 116.
  const std::vector<Row> rows = {{"EntityNameCCell", 35, false, 15},
                                 {"FooterCCell", 39, true, 0},
                                 {"EntitySaveCCell", 74, false, 0},
                                 {"EntityDeleteCCell", 116, true, 0}};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(SaveTaskAdapter::reuseIdentifier({s, 0}), rows[s].cell);
    const auto layout = rowLayout(*saveTaskSection(s));
    EXPECT_EQ(layout.itemHeight, rows[s].height) << s;
    EXPECT_EQ(layout.estimatedHeight, rows[s].estimated) << s;
    EXPECT_EQ(layout.contentInsets, (ui::EdgeInsets{rows[s].top, 15, 0, 15})) << s;
  }
  // Kept in a variable because the pointer taken from it below points into this value.
  const auto cancelRow = adapter->viewModel({3, 0});
  const auto* cancel = cancelRow.as<WizardCancelViewModel>();
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->cancelButtonText, platform::strings::localized("common_cancel"));
  EXPECT_FALSE(cancel->shouldShowCellSeparator);
  EXPECT_EQ(adapter->viewModel({1, 0}).as<FooterViewModel>()->callout,
            platform::strings::localized("save_task_naming_explantion"));
}

// Only the empty string blocks saving. Clearing the field disables it again, and three spaces
// enable it.
TEST_F(SaveTaskStep, AnyCharacterEnablesSaveAndTheNameGoesOutAsTyped) {
  EXPECT_FALSE(saveEnabled());
  adapter->didChangeName("a", TextFieldPurpose::name);
  EXPECT_TRUE(saveEnabled());
  adapter->didChangeName("", TextFieldPurpose::name);
  EXPECT_FALSE(saveEnabled());
  adapter->didChangeName("   ", TextFieldPurpose::name);
  EXPECT_TRUE(adapter->validFormSubject.value());
  // The spaces are neither trimmed nor replaced by the placeholder.
  EXPECT_EQ(adapter->viewModel({0, 0}).as<EntityNameViewModel>()->name, "   ");

  // The adapter overrides only the combined create-or-update request; the three separate ones must
  // not reach the host.
  adapter->didRequestToCreate();
  adapter->didRequestToUpdate();
  adapter->didRequestToDelete();
  EXPECT_TRUE(reports.empty());
  adapter->didRequestToCreateOrUpdate();
  adapter->didRequestToCancelFlow();
  // The three spaces after the prefix are the name itself, sent unchanged.
  EXPECT_EQ(reports, (std::vector<std::string>{"name:   ", "cancel"}));
}

}  // namespace save_task_adapter_tests
}  // namespace tavrine
