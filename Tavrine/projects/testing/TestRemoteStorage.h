#pragma once
// Remote file storage over an embedded file store in a temporary folder,
// with the test file cacher, for the providers that move icons and files.

#include <future>
#include <memory>

#include "Tavrine/storage/ImageCompressor.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/shared/TextUtils.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/images/ImageCodecImpl.h"
#include "testsupport/TestSupport.h"

namespace tavrine::testing {

struct TestRemoteStorage {
  std::shared_ptr<platform::filestore::FileStoreImpl> store =
      std::make_shared<platform::filestore::FileStoreImpl>(tavrine::test::makeTempDir("bucket"));
  std::shared_ptr<FileCacherImpl> cacher = makeTestFileCacher();
  std::shared_ptr<RemoteFileStorageImpl> remote = std::make_shared<RemoteFileStorageImpl>(
      store, std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>()),
      std::make_shared<ImageCompressorImpl>(std::make_shared<platform::images::ImageCodecImpl>(), 2048, 256), cacher,
      platform::rx::DispatchQueue::serial("io.tavrine.queue.network"),
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.scheduler.network")),
      std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>()));

  // Whether the store holds an object at `path`.
  bool stored(const std::string& path) const {
    auto local = store->localPath(path);
    return local && std::filesystem::exists(*local);
  }

  // Stores a small object at `path` and waits until it is there.
  void put(const std::string& path) const {
    std::promise<void> done;
    store->putData(path, {1, 2, 3}, "application/octet-stream", [&](auto, auto) { done.set_value(); });
    done.get_future().wait();
  }

  // Every storage call fails from now on, retries included.
  void makeUnreachable() const {
    platform::filestore::FileStoreImpl::TestSwitches switches;
    switches.transientFailures = 1000;
    store->setTestSwitches(switches);
  }
};

}  // namespace tavrine::testing
