/*
 * Loads the cell, checks that its label exists and starts empty, then shows it with a text.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Tavrine/orders/screens/TranslationRequestCell.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

TEST(TranslationRequestCell, ShowsTheTextItIsGiven) {
  std::unique_ptr<TranslationRequestCell> cell(loadCellFromNib<TranslationRequestCell>());
  // Stops the test here if the label was not built, as the lines below dereference it.
  ASSERT_TRUE(cell->translationRequest);
  EXPECT_TRUE(cell->translationRequest->text().isEmpty());
  cell->translationRequest->setText("French (France): 12 keys, 340 words");
  cell->resize(360, 44);
  cell->show();
  EXPECT_TRUE(cell->translationRequest->isVisible());
  EXPECT_GT(cell->translationRequest->width(), 200);
  test::saveScreenshot(*cell, "translation-request-cell.png");
}

}  // namespace
}  // namespace tavrine
