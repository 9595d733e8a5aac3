#pragma once
// A real file cacher below the test's data folder, for record conversions.

#include <memory>

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/FileManager.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine::testing {

inline std::shared_ptr<FileCacherImpl> makeTestFileCacher() {
  return std::make_shared<FileCacherImpl>(
      std::make_shared<FileManagerImpl>(),
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.scheduler.fileCacher")),
      std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>()));
}

}  // namespace tavrine::testing
