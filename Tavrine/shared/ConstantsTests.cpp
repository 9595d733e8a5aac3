/*
 * Checks the shared constants by splitting a composite id at its separator, and compares
 * cancelable results by value and by hash.
 */
#include "Tavrine/shared/Constants.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Tavrine/shared/Cancelable.h"

using namespace tavrine;

TEST(Constants, SeparatorSplitsCompositeIds) {
  EXPECT_EQ(compositeIdSeparator, "|~|");
  const std::string id = std::string("en") + std::string(compositeIdSeparator) + "other";
  const auto at = id.find(compositeIdSeparator);
  EXPECT_EQ(id.substr(0, at), "en");
  // The separator is three characters long, so the second part starts at its position plus its
  // size.
  EXPECT_EQ(id.substr(at + compositeIdSeparator.size()), "other");
  EXPECT_EQ(defaultCurrency, SupportedCurrency::USD);
  EXPECT_EQ(downloadsPageUrl().rfind("https://", 0), 0u);
}

TEST(Cancelable, EqualityAndHash) {
  using C = Cancelable<int>;
  EXPECT_EQ(C::canceled(), C::canceled());
  EXPECT_NE(C::canceled(), (C{std::nullopt, false}));
  // Equal payloads with different flags are different results.
  EXPECT_NE((C{3, true}), C::value(3));
  EXPECT_NE(std::hash<C>()(C{3, true}), std::hash<C>()(C::value(3)));
  std::unordered_set<C> set{C::value(1), C::value(1), C::canceled()};
  EXPECT_EQ(set.size(), 2u);
}
