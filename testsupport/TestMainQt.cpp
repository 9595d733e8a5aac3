// Test main for executables that touch Qt widgets: one QApplication for the
// whole process, on the offscreen platform unless the caller chose another.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/RunSummary.h"
#include "testsupport/TestSupport.h"

namespace {
// A test that closes the program's last window tells the application to
// quit, and no application loop runs here to take that: every nested loop of
// the later tests in this process (a dialog's exec) would return at once, and
// a file dialog answer nothing. The application's loop runs once to take it.
class QuitLeftByATest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    if (probe.exec() != -1) return;  // -1: returned at once, told to quit
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
};
}  // namespace

int main(int argc, char** argv) {
  tavrine::test::setUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new QuitLeftByATest);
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
