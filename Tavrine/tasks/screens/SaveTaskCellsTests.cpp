// The naming step's cells filled offscreen by the screen's bindings, reporting
// back to the adapter.
#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "Tavrine/tasks/screens/SaveTaskViewController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace save_task_cells_tests {

struct SaveTaskCells : ::testing::Test {
  // As the screen's list does: the row of the index path, bound by the screen.
  void bindAt(platform::ui::CollectionViewCell& cell, platform::ui::IndexPath path) {
    bindSaveTaskCell(adapter, cell, adapter->viewModel(path));
  }
  std::shared_ptr<SaveTaskAdapter> adapter = std::make_shared<SaveTaskAdapter>();
  std::vector<std::string> reports;
  platform::rx::DisposeBag bag;
  SaveTaskCells() {
    adapter->didSaveTaskWithName.asObservable().subscribe([this](const std::string& n) { reports.push_back("name:" + n); })
        .disposed(bag);
    adapter->cancelFlowRelay.asObservable().subscribe([this](bool) { reports.push_back("cancel"); }).disposed(bag);
  }
};

TEST_F(SaveTaskCells, CellsAreFilledAndReportBackToTheAdapter) {
  adapter->didChangeName("Spring", TextFieldPurpose::name);
  std::unique_ptr<EntitySaveCCell> save(loadCellFromNib<EntitySaveCCell>());
  bindAt(*save, {2, 0});
  EXPECT_TRUE(save->saveButtonMac->isEnabled());
  EXPECT_EQ(save->saveButtonMac->text().toStdString(), platform::strings::localized("save_and_finish"));
  save->didTapOnSave();

  std::unique_ptr<EntityDeleteCCell> cancel(loadCellFromNib<EntityDeleteCCell>());
  cancel->resize(360, 120);
  cancel->show();
  bindAt(*cancel, {3, 0});
  const auto cancelText = platform::strings::localized("common_cancel");
  EXPECT_EQ(cancel->deleteButtonMac->text().toStdString(), cancelText);
  EXPECT_FALSE(cancel->deleteButton) << "one Cancel only: the other idiom's button is gone";
  EXPECT_FALSE(cancel->deleteWarning->isVisible());
  cancel->didTapOnDelete();

  // A cell of another section's class is left alone.
  std::unique_ptr<FooterCCell> footer(loadCellFromNib<FooterCCell>());
  bindAt(*footer, {2, 0});
  EXPECT_FALSE(footer->viewModel);
  EXPECT_EQ(reports, (std::vector<std::string>{"name:Spring", "cancel"}));
}

}  // namespace save_task_cells_tests
}  // namespace tavrine
