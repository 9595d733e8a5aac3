#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/rx/DispatchQueue.h"
#include "testsupport/RunSummary.h"
#include "testsupport/TestSupport.h"

int main(int argc, char** argv) {
  tavrine::test::setUpTestEnvironment();
  // Qt takes the first thread that uses it for its main thread. Without this a
  // worker queue's thread (encoding an image, say) could be the first; once it
  // has ended, Qt frees that thread's data again at exit and corrupts the heap.
  QThread::currentThread();
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  tavrine::test::reportWhollySkippedRun();
  // As the program does at its exit: work a test left on the queues (a
  // sign-out's revocation on the global queue, say) ends before the statics
  // it uses, such as the crypto library's, are torn down.
  platform::rx::DispatchQueue::endAll();
  return result;
}
