/*
 * Exercises the file cacher against real files below the platform's data and cache folders, with a
 * file manager whose removals and writes can be made to fail. Calls that return a single go
 * through `await`, since their work runs on a serial queue. Refusals and failures are checked
 * twice over: in the returned value or thrown `TavrineError`, and in the lines the logger passes
 * to the crash recorder. The last test leaves the cacher and checks which coding an image wrapper
 * picks.
 */
#include "testsupport/AwaitSingle.h"
#include "Tavrine/storage/FileCacher.h"

#include <gtest/gtest.h>

#include <future>

#include "Tavrine/storage/ImageWrapper.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/fs/Folders.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/TestSupport.h"

using namespace tavrine;
namespace fs = std::filesystem;

namespace {

// The real file manager, with removal failing on request.
class FlakyFileManager : public FileManagerImpl {
 public:
  bool failRemoval = false;
  bool failCreateFile = false;
  // With the flag set nothing on disk changes, so the file that should have gone is still there
  // for later steps. The reason "busy" is what the tests look for in the resulting error.
  bool removeItem(const fs::path& path, std::string* why) override {
    if (failRemoval) {
      *why = "busy";
      return false;
    }
    return FileManagerImpl::removeItem(path, why);
  }
  bool createFile(const fs::path& path, const FileBytes& data) override {
    return !failCreateFile && FileManagerImpl::createFile(path, data);
  }
};

using test::await;

// The cacher and the tests share `files`, so a flag flipped in the middle of a test takes effect
// on the next call. The logger writes to `crash`, which makes logged errors readable.
class FileCacherTest : public testing::Test {
 protected:
  std::shared_ptr<FlakyFileManager> files = std::make_shared<FlakyFileManager>();
  std::shared_ptr<platform::cloud::CrashReporterRecorder> crash = std::make_shared<platform::cloud::CrashReporterRecorder>();
  std::shared_ptr<TavrineLogger> logger = std::make_shared<TavrineLogger>(crash);
  std::shared_ptr<FileCacherImpl> cacher = std::make_shared<FileCacherImpl>(
      files,
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.scheduler.fileCacher")),
      logger);
  const FileBytes bytes{1, 2, 3};
};

}  // namespace

// The folder of a path is the path without its last component, and "/" has no file name to give.
TEST_F(FileCacherTest, PlacesBelowTheCacheRoot) {
  EXPECT_EQ(FileCacherImpl::cacheRoot(), platform::fs::dataDir() / "icons");
  EXPECT_EQ(FileCacherImpl::tempFolderPath(), platform::fs::cacheDir() / "temp_tavrine");
  EXPECT_EQ(cacher->constructLocalUrl("logo.png"), FileCacherImpl::cacheRoot() / "logo.png");
  EXPECT_EQ(cacher->constructLocalUrl("projects/P/keys/K/screenshots/S.jpg"),
            FileCacherImpl::cacheRoot() / "projects/P/keys/K/screenshots/S.jpg");
  EXPECT_EQ(cacher->constructFolderUrl("projects/P/platform_icons/X.png"), FileCacherImpl::cacheRoot() / "projects/P/platform_icons");
  EXPECT_EQ(cacher->getFileNameAndExtension("a/b/c.txt"), "c.txt");
  EXPECT_FALSE(cacher->getFileNameAndExtension("/"));
}

// A blank path is an ordinary "nothing there" for lookups and deletes, but an error for saves:
// `save` throws it, `saveAndFailSilently` returns it in the result.
TEST_F(FileCacherTest, BlankPaths) {
  const std::string blank = "   ";
  EXPECT_FALSE(cacher->constructLocalUrl(blank));
  EXPECT_FALSE(cacher->fileExists(blank));
  EXPECT_FALSE(await(cacher->cachedData(blank)));
  EXPECT_FALSE(await(cacher->deleteCachedFile(blank)));
  try {
    await(cacher->save(bytes, blank));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e, TavrineError::fileCannotBeSavedWithEmptyRelativePath());
  }
  const auto result = await(cacher->saveAndFailSilently(bytes, blank));
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.error(), TavrineError::fileCannotBeSavedWithEmptyRelativePath());
  // Looking at the first line also shows that the lookups and the delete above logged nothing, as
  // their lines would have come before this one.
  EXPECT_NE(crash->lines()[0].find("relativeSaveLocationIsEmpty, context: file cacher cannot save data when relative path is empty"),
            std::string::npos);
}

TEST_F(FileCacherTest, PathsLeavingTheCacheAreRefused) {
  // Lies right beside the "icons" folder, so "../outside.txt" and "a/../../outside.txt" would both
  // name exactly this file if they were followed.
  const fs::path outside = platform::fs::dataDir() / "outside.txt";
  tavrine::test::writeFile(outside, "keep");
  // "a//b.png" and "./x.png" would stay inside the root; they are refused for their empty and "."
  // components alone.
  for (const char* path : {"../outside.txt", "a/../../outside.txt", "/etc/passwd", "a//b.png", "./x.png"}) {
    // Cleared for each path, so that an error logged for the previous one cannot satisfy the check
    // below.
    crash->clear();
    EXPECT_FALSE(cacher->constructLocalUrl(path)) << path;
    EXPECT_FALSE(await(cacher->deleteCachedFile(path))) << path;
    EXPECT_FALSE(await(cacher->saveAndFailSilently(bytes, path)).isSuccess()) << path;
    EXPECT_FALSE(crash->errors().empty()) << path;  // logged, not followed
  }
  EXPECT_EQ(tavrine::test::readFile(outside), "keep");
  EXPECT_FALSE(cacher->saveToTempFolder(bytes, "../escape.txt"));
  EXPECT_FALSE(fs::exists(platform::fs::cacheDir() / "escape.txt"));
}

TEST_F(FileCacherTest, SaveReadReplaceDelete) {
  EXPECT_EQ(await(cacher->save(bytes, "projects/P/icon.png")), bytes);
  EXPECT_TRUE(cacher->fileExists("projects/P/icon.png"));
  EXPECT_EQ(await(cacher->cachedData("projects/P/icon.png")), bytes);
  // One byte replaces three: reading back exactly {9} shows that no tail of the old content is
  // left.
  EXPECT_EQ(await(cacher->save(FileBytes{9}, "projects/P/icon.png")), FileBytes{9});
  EXPECT_EQ(await(cacher->cachedData("projects/P/icon.png")), FileBytes{9});
  EXPECT_TRUE(await(cacher->deleteCachedFile("projects/P/icon.png")));
  EXPECT_FALSE(cacher->fileExists("projects/P/icon.png"));
  EXPECT_TRUE(await(cacher->deleteCachedFile("projects/P/icon.png")));  // nothing there: still true
  // `deleteFile` takes a full path, unlike `deleteCachedFile`, and also counts a missing file as
  // deleted.
  EXPECT_TRUE(await(cacher->deleteFile(FileCacherImpl::cacheRoot() / "none")));
}

TEST_F(FileCacherTest, WriteFailures) {
  // Puts a file in place first, because a save only has something to remove when the target
  // exists.
  await(cacher->save(bytes, "a.png"));
  files->failRemoval = true;
  try {
    await(cacher->save(bytes, "a.png"));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::previousFileCannotBeRemovedFromLocalDisk);
    EXPECT_EQ(e.second(), "busy");
  }
  EXPECT_FALSE(await(cacher->deleteCachedFile("a.png")));
  EXPECT_NE(crash->lines().back().find("failureToRemoveExistingFile"), std::string::npos);
  // Removal works again from here, so the next failure can come only from writing "b.png".
  files->failRemoval = false;
  files->failCreateFile = true;
  const auto result = await(cacher->saveAndFailSilently(bytes, "b.png"));
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.error().errorCase(), TavrineError::Case::fileCannotBeWrittenToLocalDisk);
  EXPECT_EQ(result.error().second(), "could not write file to the disk");

  testing::internal::CaptureStdout();
  EXPECT_FALSE(cacher->saveToTempFolder(bytes, "export.json"));
  // `rfind` with position 0 matches only at the start of the text. The path is announced even
  // though the write then fails.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("saving asset at this temp path: ", 0), 0u);
}

TEST_F(FileCacherTest, EmptyingTheTemporaryFolderKeepsFolders) {
  // Captured and dropped, to keep the announced path out of the test output.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(cacher->saveToTempFolder(bytes, "a.json"));
  testing::internal::GetCapturedStdout();
  tavrine::test::writeFile(cacher->tempCacheDirectory() / "sub" / "b.json", "x");
  // No `keepWrittenSince` is given, so even files written a moment ago are removed.
  ClearTempCacheImpl(cacher, files, logger).emptyCache();
  EXPECT_FALSE(fs::exists(cacher->tempCacheDirectory() / "a.json"));
  EXPECT_FALSE(fs::exists(cacher->tempCacheDirectory() / "sub" / "b.json"));
  EXPECT_TRUE(fs::is_directory(cacher->tempCacheDirectory() / "sub"));
}

TEST_F(FileCacherTest, ReleasedCacherDeliversNothing) {
  auto single = cacher->save(bytes, "x.png");
  // Drops the only owning reference: the single made above holds the cacher weakly, and its work
  // starts only with the subscription below.
  cacher.reset();
  bool any = false;
  auto subscription = single.subscribe([&](const FileBytes&) { any = true; }, [&](std::exception_ptr) { any = true; });
  // Silence cannot be awaited, so the queue gets 30 ms in which a wrong delivery could show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(any);
  subscription.dispose();  // a single that never ends lives until its owner disposes it
}

TEST(ImageWrapper, CodedAsJpegOrPng) {
  ImageWrapper opaque{std::make_shared<platform::images::RgbaImage>(platform::images::RgbaImage::filled(4, 4, 255, 0, 0))};
  auto translucent = platform::images::RgbaImage::filled(4, 4, 0, 0, 255, 128);
  // The flag is set by hand along with the alpha of 128, to have an image that must be kept as
  // PNG.
  translucent.hasAlphaChannel = true;
  ImageWrapper clear{std::make_shared<platform::images::RgbaImage>(translucent)};
  const auto jpeg = opaque.encodedBytes();
  // FF D8 opens every JPEG stream; 'P' is the second byte of the PNG signature.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const auto png = clear.encodedBytes();
  EXPECT_EQ(png[1], 'P');
  // PNG is lossless, so the wrapper can come back from the property list equal to the one encoded.
  const auto back = platform::plist::decode<ImageWrapper>(platform::plist::encode(clear));
  EXPECT_EQ(back, clear);
  EXPECT_THROW(ImageWrapper::fromBytes({1, 2, 3}), TavrineError);
}
