// Test main for executables that touch Qt widgets: one QApplication for the
// whole process, on the offscreen platform unless the caller chose another.
#include <QApplication>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

int main(int argc, char** argv) {
  tavrine::test::setUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
