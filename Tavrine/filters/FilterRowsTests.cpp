#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/filters/FilterPayload.h"
#include "Tavrine/filters/StatefulFilter.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {
namespace {

TEST(FilterPayload, CodingAndEquality) {
  FilterViewModel f;
  f.id = "f";
  f.tag = IdBasedFilter{FilteringMethod::doesHave, {"t"}};
  FilterPayload payload{f, true, std::nullopt};
  nlohmann::json j = toJson(payload);
  FilterPayload back;
  fromJson(j, back);
  EXPECT_EQ(back, payload);
  EXPECT_EQ(back.hash(), payload.hash());

  FilterPayload none{std::nullopt, false, std::nullopt};
  nlohmann::json bare = toJson(none);
  EXPECT_FALSE(bare.contains("filter"));
  fromJson(bare, back);
  EXPECT_EQ(back, none);
  EXPECT_NE(none, (FilterPayload{std::nullopt, true, std::nullopt}));
  EXPECT_THROW(fromJson(nlohmann::json::object(), back), DecodingError);
}

TEST(StatefulFilter, RowsWithTheSameIdDifferByFilter) {
  FilterViewModel a;
  a.id = "pMqn82S80QwIhvXhehJy";
  FilterViewModel b = a;
  b.translationStatus = IdBasedFilter{FilteringMethod::equals, {"s2"}};
  auto rowA = StatefulFilter::make(a.id, a, UiState{});
  auto rowB = StatefulFilter::make(b.id, b, UiState{});
  EXPECT_NE(rowA, rowB);
  EXPECT_NE(rowA.hash(), rowB.hash());
  UiState selected;
  selected.selected = true;
  EXPECT_NE(rowA, StatefulFilter::make(a.id, a, selected));
}

}  // namespace
}  // namespace tavrine
