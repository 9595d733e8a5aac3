// The wizard's step row, offscreen.

#include <gtest/gtest.h>

#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/rows/WizardRows.h"

using namespace tavrine;

// Fills one row twice, with a selection in between, to show that the background and the check mark
// change independently.
TEST(WizardRowsTest, StepRowShowsTitleCheckMarkAndHighlight) {
  std::unique_ptr<WizardStepTCell> cell(loadCellFromNib<WizardStepTCell>());
  cell->resize(300, 40);
  cell->show();
  // Completed but not highlighted: the check mark shows on the plain background.
  cell->configure({WizardStep::dueDate, true, false});
  EXPECT_EQ(cell->processName->text().toStdString(), name(WizardStep::dueDate));
  EXPECT_TRUE(cell->processCompletedImage->isVisible());
  EXPECT_EQ(cell->backgroundColor(), systemBackgroundColor());
  cell->selectCell();
  EXPECT_EQ(cell->backgroundColor(), kitColor("color_pale_blue"));
  EXPECT_TRUE(cell->processCompletedImage->isVisible());
  cell->configure({WizardStep::endWizard, false, true});
  // The title of endWizard is empty, so the second fill must also remove the earlier step's text.
  EXPECT_TRUE(cell->processName->text().isEmpty());
  EXPECT_FALSE(cell->processCompletedImage->isVisible());
  EXPECT_EQ(cell->backgroundColor(), kitColor("color_pale_blue"));
  EXPECT_NE((WizardCancelViewModel{"Cancel", "Lost", false}), (WizardCancelViewModel{"Cancel", "Lost", true}));
}
