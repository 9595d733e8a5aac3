/*
 * Exercises the remote storage against a file store in a temporary directory, with a real cacher,
 * compressor and serial queues. Tests block on await, which hands back a single's value or throws
 * its error, so each step has finished before the next line checks the cache, the store or the
 * recorded log lines. Objects are planted with put, which bypasses the cache, to tell a remote
 * fetch from a cached answer. The last test checks the path encoder alone.
 */
#include "testsupport/AwaitSingle.h"
#include "Tavrine/storage/RemoteFileStorage.h"

#include <gtest/gtest.h>

#include <future>

#include "Tavrine/storage/ImageCompressor.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextUtils.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/TestSupport.h"

using namespace tavrine;

namespace {

using test::await;

// Stores an object remotely and waits until it is there.
void put(platform::filestore::FileStore& store, const std::string& path, FileBytes data) {
  // The wait keeps done on the stack until the callback has set it, which is what allows the
  // capture by reference.
  std::promise<void> done;
  store.putData(path, std::move(data), "application/octet-stream", [&](auto, auto) { done.set_value(); });
  done.get_future().wait();
}

// A minimal record: its id feeds recordDescription, giving "id: s1", and without a limit of its
// own it gets the default cap of 10,485,760 bytes.
struct Screenshot {
  std::string id;
};

// Members are initialized in declaration order, so crash must stay before logger, logger before
// cacher, and all of them before remote.
class RemoteStorageTest : public testing::Test {
 protected:
  std::shared_ptr<platform::filestore::FileStoreImpl> store =
      std::make_shared<platform::filestore::FileStoreImpl>(tavrine::test::makeTempDir("bucket"));
  std::shared_ptr<platform::cloud::CrashReporterRecorder> crash = std::make_shared<platform::cloud::CrashReporterRecorder>();
  std::shared_ptr<TavrineLogger> logger = std::make_shared<TavrineLogger>(crash);
  std::shared_ptr<FileCacherImpl> cacher = std::make_shared<FileCacherImpl>(
      std::make_shared<FileManagerImpl>(),
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.scheduler.fileCacher")),
      logger);
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  std::shared_ptr<UrlPathEncoderImpl> encoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
  std::shared_ptr<RemoteFileStorageImpl> remote = std::make_shared<RemoteFileStorageImpl>(
      store, encoder,
      std::make_shared<ImageCompressorImpl>(std::make_shared<platform::images::ImageCodecImpl>(), 2048, 256), cacher,
      networkQueue,
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.scheduler.network")),
      logger);
  const FileBytes bytes{1, 2, 3, 4};

  // Uploads print the file's location and failed deletes print their details; capturing keeps that
  // out of the test output.
  void SetUp() override { testing::internal::CaptureStdout(); }
  void TearDown() override { testing::internal::GetCapturedStdout(); }
};

}  // namespace

TEST_F(RemoteStorageTest, UploadCachesThenDownloadUsesTheCache) {
  const auto ref = remote->rootReference().child("projects/P/keys/K/documents/en/d1/file.strings");
  // Awaiting the upload also waits for the cache write, so the next line can look into the cache
  // at once.
  EXPECT_EQ(await(remote->uploadData(ref, bytes, "text/plain")), bytes);
  EXPECT_EQ(await(cacher->cachedData("projects/P/keys/K/documents/en/d1/file.strings")), bytes);
  // Change the remote copy: the cached one still wins.
  put(*store, ref.fullPath(), {9});
  const auto [record, got] = await(remote->downloadAndReturnFile(ref.fullPath(), Screenshot{"s1"}));
  EXPECT_EQ(record.id, "s1");
  EXPECT_EQ(got, bytes);
}

TEST_F(RemoteStorageTest, DownloadsFetchAndCache) {
  put(*store, "threads/t/i.jpg", bytes);
  const auto [record, got] = await(remote->downloadAndReturnFile("threads/t/i.jpg", Screenshot{"s1"}));
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(cacher->fileExists("threads/t/i.jpg"));
  try {
    await(remote->downloadAndReturnFile("threads/t/missing.jpg", Screenshot{"s1"}));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e, TavrineError::remoteFileDoesNotExist());
  }
  // Checked right after the strict download, because the silent one below logs an event of its own
  // and would become the last line.
  EXPECT_NE(crash->lines().back().find("fileDoesNotExistInRemoteStorage"), std::string::npos);
  EXPECT_FALSE(await(remote->downloadAndReturnFileFailingSilently("threads/t/missing.jpg", Screenshot{"s1"})).second);
  try {
    await(remote->downloadAndReturnFile("  ", Screenshot{"s1"}));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::errorWhileDownloadingData);
    // The error text ends with the record's description, which is how the failing record can be
    // found from a blank path.
    EXPECT_NE(e.first()->find("viewModel: id: s1"), std::string::npos);
  }
  EXPECT_FALSE(await(remote->downloadAndReturnFileFailingSilently(" ", Screenshot{"s1"})).second);
}

TEST_F(RemoteStorageTest, SizeCapOfTheRecordType) {
  // One byte over the default cap of 10,485,760, so the store refuses to deliver it.
  put(*store, "big.bin", FileBytes(10'485'761, 7));
  EXPECT_ANY_THROW(await(remote->downloadAndReturnFile("big.bin", Screenshot{"s"})));
}

TEST_F(RemoteStorageTest, Deletions) {
  EXPECT_TRUE(await(remote->deleteFile(" ")));
  EXPECT_TRUE(await(remote->deleteFile("nothing/here.png")));  // 404 counts as deleted
  EXPECT_TRUE(await(remote->makeDeleteSingleFailingSilently(remote->rootReference().child("gone.png"))));
  // The upload leaves a remote object and a cached copy; the check after the delete shows that the
  // local one is gone too.
  await(remote->uploadData(remote->rootReference().child("p/icon.png"), bytes, "image/png"));
  EXPECT_TRUE(await(remote->deleteFile("p/icon.png")));
  EXPECT_FALSE(cacher->fileExists("p/icon.png"));
  // A refused path is another failure.
  EXPECT_FALSE(await(remote->makeDeleteSingleFailingSilently(remote->rootReference().child("../x"))));
  // The same refusal as above, raised as an error by the strict form.
  EXPECT_ANY_THROW(await(remote->makeDeleteSingle(remote->rootReference().child("../x"))));
}

TEST_F(RemoteStorageTest, UploadsRetryFiveTimesInAll) {
  // Four failures use up four attempts and the fifth succeeds; with five failures, set further
  // down, no attempt is left.
  store->setTestSwitches({.notFound = false, .transientFailures = 4, .sizeCap = std::nullopt});
  EXPECT_EQ(await(remote->uploadData(remote->rootReference().child("r.bin"), bytes, "x")), bytes);
  store->setTestSwitches({.notFound = false, .transientFailures = 5, .sizeCap = std::nullopt});
  EXPECT_ANY_THROW(await(remote->uploadData(remote->rootReference().child("r2.bin"), bytes, "x")));
}

TEST_F(RemoteStorageTest, ImagesByKind) {
  const auto image = platform::images::RgbaImage::filled(64, 64, 10, 200, 30);
  EXPECT_FALSE(await(remote->upload(image, "a/b.jpg", UploadFileKind::messageImage)).empty());
  try {
    // The compressor gives no bytes for an archive kind, so the upload fails before the store is
    // asked.
    await(remote->upload(image, "a/c.zip", UploadFileKind::zipArchive));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e, TavrineError::errorWhileCompressingImage());
  }
  try {
    await(remote->uploadScreenshotData(std::nullopt, "s", "p", "k"));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e, TavrineError::errorUploadingFile());
  }
  // One byte under the threshold. These bytes are no image, so getting them back unchanged shows
  // that small data is not decoded.
  const FileBytes small(471'039, 1);
  EXPECT_EQ(await(remote->uploadScreenshotData(small, "s", "p", "k")), small);  // unchanged
  // 471,040 bytes are recompressed: these are no image, so the upload fails.
  EXPECT_ANY_THROW(await(remote->uploadScreenshotData(FileBytes(471'040, 1), "s", "p", "k")));
}

TEST(UrlPathEncoder, Paths) {
  const UrlPathEncoderImpl encoder(std::make_shared<TextUtilsImpl>());
  EXPECT_EQ(encoder.screenshotPath("p 1", "k", "s"), "projects/p%201/keys/k/screenshots/s.jpg");
  // Screenshot paths depend on their arguments alone, while each call for a project icon gives a
  // new path, so an icon's path has to be kept by the caller.
  EXPECT_EQ(encoder.screenshotPath("p", "k", "s"), encoder.screenshotPath("p", "k", "s"));
  EXPECT_NE(encoder.projectIconPath("p"), encoder.projectIconPath("p"));
  // Only the length is compared here: 24 characters follow the folder.
  EXPECT_EQ(encoder.platformIconPath("p").size(), std::string("projects/p/platform_icons/").size() + 20 + 4);
  // The space in the file name stays as it is, whereas screenshotPath above turned the one in the
  // project id into %20.
  EXPECT_EQ(encoder.keyDocumentPath("p", "k", "en", "d", "a b.strings"), "projects/p/keys/k/documents/en/d/a b.strings");
  EXPECT_EQ(encoder.threadImagePath("t", "i"), "threads/t/i.jpg");
  EXPECT_EQ(encoder.chatMessageImagePath("p", "i"), "projects/p/chat_messages/i.jpg");
  // The semicolon is encoded; the slash stays, so the folder structure survives, and so does the
  // tilde.
  EXPECT_EQ(percentEncodePath("a;b/c~d"), "a%3Bb/c~d");
}
