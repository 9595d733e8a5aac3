#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

int main(int argc, char** argv) {
  tavrine::test::setUpTestEnvironment();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
