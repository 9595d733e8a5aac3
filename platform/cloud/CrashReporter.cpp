/*
 * Gives the whole process one crash reporter, reached and replaced through the two public
 * functions.
 */
#include "platform/cloud/CrashReporter.h"

#include "platform/cloud/CrashReporterImpl.h"
#include "platform/cloud/SharedInstance.h"

namespace platform::cloud {

namespace {
detail::SharedInstance<CrashReporter, CrashReporterImpl>& crashReporterInstance() {
  // A local static, so it exists by the time any caller needs it.
  static detail::SharedInstance<CrashReporter, CrashReporterImpl> instance;
  return instance;
}
}  // namespace

std::shared_ptr<CrashReporter> sharedCrashReporter() { return crashReporterInstance().get(); }

void setSharedCrashReporter(std::shared_ptr<CrashReporter> reporter) { crashReporterInstance().set(std::move(reporter)); }

}  // namespace platform::cloud
