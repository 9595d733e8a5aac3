// The filter panels' method rows, offscreen: what they show and report.

#include <gtest/gtest.h>

#include <QTest>

#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/filters/rows/FilterMethodRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"

using namespace tavrine;

// One cell is configured twice, as a list would reuse it: first selectable with a plain title,
// then unselectable with a sentence. The recorder keeps what both clicks reported.
TEST(FilterMethodRowsTest, FilterMethodRowsShowTitleOrSentenceAndReportTheMethod) {
  struct Scopes : FilteringScopeSelectionDelegate {
    std::vector<std::pair<FilteringMethod, ApplyFilteringOn>> chosen;
    void didSelectFilteringScope(FilteringMethod m, ApplyFilteringOn on) override { chosen.emplace_back(m, on); }
  };
  auto scopes = std::make_shared<Scopes>();
  std::unique_ptr<RadioButtonCCell> cell(loadCellFromNib<RadioButtonCCell>());
  cell->resize(360, 44);
  cell->show();
  FilterScopeSelectionViewModel contains{FilteringMethod::contains, false, false, true, ApplyFilteringOn::translationValue, "text"};
  // The row holds the delegate only weakly; the local scopes pointer keeps it alive for the
  // clicks.
  configureFilterMethodRow(*cell, contains, scopes);
  EXPECT_EQ(cell->optionLabel->text().toStdString(), localizedTitle(FilteringMethod::contains));  // the plain title
  EXPECT_FALSE(cell->cellSeperator->isVisible());
  QTest::mouseClick(cell->clickableArea, Qt::LeftButton);
  EXPECT_TRUE(cell->isRadioButtonSelected);

  FilterScopeSelectionViewModel has{FilteringMethod::doesHave, true, true, false, ApplyFilteringOn::screenshot, "screenshots"};
  // Reusing the cell also tests that the first model's state does not linger: the separator goes
  // from hidden to shown, and the tap stops reporting.
  cell->prepareForReuse();
  configureFilterMethodRow(*cell, has, scopes);
  EXPECT_EQ(cell->optionLabel->text().toStdString(), filter_words::phrase("screenshots", FilteringMethod::doesHave));
  EXPECT_TRUE(cell->cellSeperator->isVisibleTo(cell.get()));
  QTest::mouseClick(cell->clickableArea, Qt::LeftButton);  // not selectable: no tap, nothing reported
  // ASSERT rather than EXPECT, because the next line reads chosen[0]. The one entry comes from the
  // first click; a report from the second would make the size 2.
  ASSERT_EQ(scopes->chosen.size(), 1u);
  EXPECT_EQ(scopes->chosen[0], std::pair(FilteringMethod::contains, ApplyFilteringOn::translationValue));
}
