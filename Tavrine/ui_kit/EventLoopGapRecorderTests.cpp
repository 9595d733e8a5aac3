// The gap recorder: a stretch the GUI thread spends away from its loop is
// its figure, whether it ended before the reading or still runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "Tavrine/ui_kit/EventLoopGapRecorder.h"

using namespace tavrine;

namespace {

// Keeps the thread busy, away from its loop, for `ms`.
void busyFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
  }
}

void serveEventsFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(EventLoopGapRecorder, TheLongestStretchAwayFromTheLoopIsItsFigure) {
  EventLoopGapRecorder recorder;
  recorder.start();
  serveEventsFor(20);
  busyFor(80);
  serveEventsFor(20);
  busyFor(30);
  serveEventsFor(20);
  EXPECT_GE(recorder.longestGapMs(), 80);
  // A new start forgets the old stretch; one running at the reading counts.
  recorder.start();
  busyFor(60);
  EXPECT_GE(recorder.longestGapMs(), 60);
  // Stopped, it keeps its figure and grows no more.
  recorder.stop();
  const double kept = recorder.longestGapMs();
  busyFor(30);
  EXPECT_EQ(recorder.longestGapMs(), kept);
}

}  // namespace
