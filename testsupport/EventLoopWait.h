#pragma once
// Waiting on the event loop for a condition, for tests of code that answers
// there, widgets or not: QtCore's wait alone, so that the tests of folders
// that refuse QtWidgets can wait too.

#include <QtCore/qtestsupport_core.h>

namespace tavrine::test {

// Runs the event loop until `done` holds, five seconds at most.
template <class Done>
bool waitUntil(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
  return done();
}

}  // namespace tavrine::test
