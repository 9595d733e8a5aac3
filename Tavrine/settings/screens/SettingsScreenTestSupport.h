#pragma once
// Screenshots of the settings screens once a pushed screen's fade-in is over:
// a picture taken during the fade shows the form washed out.

#include <QGraphicsEffect>
#include <QWidget>

#include "testsupport/QtTestSupport.h"

namespace tavrine::test {

inline void saveSettledScreenshot(QWidget& window, const char* name) {
  EXPECT_TRUE(waitUntil([&] {
    for (auto* w : window.findChildren<QWidget*>())
      if (w->isVisible() && w->graphicsEffect()) return false;
    return true;
  }));
  saveScreenshot(window, name);
}

}  // namespace tavrine::test
