#include "Tavrine/shared/TavrineError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

using tavrine::TavrineError;

TEST(TavrineError, CodesPerCase) {
  EXPECT_EQ(TavrineError::cannotDownloadTags("x").code(), 1001);
  EXPECT_EQ(TavrineError::cannotDeleteApiKey("x").code(), 4004);
  EXPECT_EQ(TavrineError::cannotDeleteThread("x").code(), 2904);
  EXPECT_EQ(TavrineError::cannotDeleteMessage("x").code(), 2904);
  EXPECT_EQ(TavrineError::cannotUpdateMilestoneDesignation("x").code(), 1705);
  EXPECT_EQ(TavrineError::unexpectedErrorDuringSignin().code(), 3401);
  EXPECT_EQ(TavrineError::googleAccessTokenNotAvailable().code(), 3409);
  EXPECT_EQ(TavrineError::genericFileCannotBeSavedError().code(), 5065);
  EXPECT_EQ(TavrineError::noKeysEligibleForQuote().code(), 9209);
  EXPECT_STREQ(TavrineError::jobCanceled().what(), "TavrineError.jobCanceled (5021)");
}

TEST(TavrineError, EqualityHashAndCast) {
  const auto a = TavrineError::cannotReadProject("one");
  EXPECT_EQ(a, TavrineError::cannotReadProject("one"));
  EXPECT_EQ(std::hash<TavrineError>()(a), std::hash<TavrineError>()(TavrineError::cannotReadProject("one")));
  EXPECT_NE(a, TavrineError::cannotReadProject("two"));
  EXPECT_NE(a, TavrineError::cannotReadTag("one"));
  EXPECT_NE(TavrineError::remoteFileDoesNotExist(), TavrineError::remoteFileDoesNotExist(""));

  const auto cast = tavrine::castToTavrineError(std::make_exception_ptr(TavrineError::fileCannotBeWrittenToLocalDisk("p", "i")));
  ASSERT_TRUE(cast);
  EXPECT_EQ(*cast, TavrineError::fileCannotBeWrittenToLocalDisk("p", "i"));
  EXPECT_EQ(cast->second(), "i");
  EXPECT_FALSE(tavrine::castToTavrineError(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_FALSE(tavrine::castToTavrineError(std::exception_ptr()));
}
