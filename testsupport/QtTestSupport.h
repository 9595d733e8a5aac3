#pragma once
// Helpers of the tests that drive Qt widgets: waiting on the event loop for a
// condition, and keeping a widget's picture in TAVRINE_SCREENSHOT_DIR.

#include <QDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tavrine::test {

// Runs the event loop until `done` holds, five seconds at most.
template <class Done>
bool waitUntil(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
  return done();
}

// Saves a picture of `widget` as `name` when TAVRINE_SCREENSHOT_DIR names a folder.
inline void saveScreenshot(QWidget& widget, const char* name) {
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  if (!dir) return;
  QDir().mkpath(dir);
  QTest::qWait(50);
  EXPECT_TRUE(widget.grab().save(QDir(dir).filePath(name)));
}

}  // namespace tavrine::test
