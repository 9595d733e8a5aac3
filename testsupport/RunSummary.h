#pragma once
// For the test mains only. ctest runs one process per test suite; when every
// test of the run skipped (and none failed) this line lets it report the suite
// as skipped rather than passed.

#include <cstdio>
#include <gtest/gtest.h>

namespace tavrine::test {

inline void reportWhollySkippedRun() {
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count() &&
      run.failed_test_count() == 0)
    std::printf("tavrine-tests: every test skipped\n");
}

}  // namespace tavrine::test
