/*
 * Checks that equality and hashing of a cancelable result take in both the payload and the flag,
 * so that a set merges equal values only.
 */
#include "Tavrine/shared/Cancelable.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace tavrine;

TEST(Cancelable, EqualityAndHash) {
  using C = Cancelable<int>;
  EXPECT_EQ(C::canceled(), C::canceled());
  EXPECT_NE(C::canceled(), (C{std::nullopt, false}));
  EXPECT_NE((C{3, true}), C::value(3));
  EXPECT_NE(std::hash<C>()(C{3, true}), std::hash<C>()(C::value(3)));
  std::unordered_set<C> set{C::value(1), C::value(1), C::canceled()};
  EXPECT_EQ(set.size(), 2u);
}
