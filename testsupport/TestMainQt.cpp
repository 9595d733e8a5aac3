// Test main for executables that touch Qt widgets: one QApplication for the
// whole process, on the offscreen platform unless the caller chose another.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/RunSummary.h"
#include "testsupport/TestSupport.h"

int main(int argc, char** argv) {
  tavrine::test::setUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  tavrine::test::reportWhollySkippedRun();
  // Worker queues may still be finishing a test's last reads; ending here,
  // without static destructors, keeps them from reading freed statics. The
  // data folder goes first: _Exit skips the atexit that would remove it (files
  // still open stay readable once unlinked).
  tavrine::test::removeTestEnvironment();
  std::fflush(nullptr);
  std::_Exit(result);
}
