/*
 * Checks that a list row counts as changed when its filter or its interface state changes, even
 * though its id stays the same.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/filters/StatefulFilter.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {
namespace {

TEST(StatefulFilter, RowsWithTheSameIdDifferByFilter) {
  FilterViewModel a;
  a.id = "pMqn82S80QwIhvXhehJy";
  FilterViewModel b = a;
  b.translationStatus = IdBasedFilter{FilteringMethod::equals, {"s2"}};
  auto rowA = StatefulFilter::make(a.id, a, UiState{});
  auto rowB = StatefulFilter::make(b.id, b, UiState{});
  EXPECT_NE(rowA, rowB);
  EXPECT_NE(rowA.hash(), rowB.hash());
  // Id and filter are those of rowA here, so only the selected flag can tell the rows apart.
  UiState selected;
  selected.selected = true;
  EXPECT_NE(rowA, StatefulFilter::make(a.id, a, selected));
}

}  // namespace
}  // namespace tavrine
