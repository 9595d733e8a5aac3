/*
 * Exercises the store through StorageReference on real folders, checking both the delivered
 * outcomes and the files on disk. Most calls are made blocking by await or awaitDone, which wait
 * on a promise that the completion fulfils from the store's thread. The fixture gives each of its
 * tests a new folder and store, so objects and switches do not carry over. The last test queues
 * several calls without waiting in between, to observe order and thread.
 */
#include "platform/filestore/FileStoreImpl.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/filestore/StorageError.h"
#include "platform/filestore/StorageReference.h"
#include "testsupport/TestSupport.h"

using namespace platform::filestore;
namespace stdfs = std::filesystem;

namespace {

template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
  // Use only on a failed outcome: value() throws when asStorageError yields nothing, which fails
  // the test rather than comparing a meaningless kind.
  StorageErrorKind kind() const { return asStorageError(error).value().kind(); }
};

// Waits for one completion of an asynchronous store call.
template <class T, class Call>
Outcome<T> await(Call&& call) {
  // The completion captures this local by reference, which holds because get() blocks until the
  // completion has set it. T has to be named by the caller, as it cannot be deduced from the call.
  std::promise<Outcome<T>> promise;
  call([&](std::optional<T> value, std::exception_ptr error) { promise.set_value({std::move(value), error}); });
  return promise.get_future().get();
}

// The counterpart for operations that deliver no value; a null result means success.
std::exception_ptr awaitDone(const std::function<void(DoneCompletion)>& call) {
  std::promise<std::exception_ptr> promise;
  call([&](std::exception_ptr error) { promise.set_value(error); });
  return promise.get_future().get();
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Member order matters: store is built from root and rootRef from store, and members are
// initialised in the order they are declared.
class FileStoreImplTest : public ::testing::Test {
 protected:
  stdfs::path root = tavrine::test::makeTempDir("store");
  std::shared_ptr<FileStoreImpl> store = std::make_shared<FileStoreImpl>(root, "bucket-1");
  StorageReference rootRef = StorageReference::root(store);

  Outcome<ObjectMetadata> put(const StorageReference& ref, const std::string& text, const std::string& type) {
    return await<ObjectMetadata>([&](auto done) { ref.putData(bytesOf(text), type, done); });
  }
  // The default limit is 1048576 bytes, far above the small texts stored here, so only tests that
  // pass their own limit or set sizeCap meet the size error.
  Outcome<Bytes> get(const StorageReference& ref, std::uint64_t max = 1 << 20) {
    return await<Bytes>([&](auto done) { ref.getData(max, done); });
  }
};

}  // namespace

TEST(StorageReference, NormalisesPathsAndNamesObjects) {
  auto store = std::make_shared<FileStoreImpl>(tavrine::test::makeTempDir());
  auto root = StorageReference::root(store);
  EXPECT_EQ(root.fullPath(), "");
  EXPECT_EQ(root.child("projects/P").child("icon.png").fullPath(), "projects/P/icon.png");
  // Leading, trailing and doubled slashes are dropped.
  EXPECT_EQ(root.child("/a//b/").fullPath(), "a/b");
  EXPECT_EQ(root.child("a/b.jpg").name(), "b.jpg");
  EXPECT_EQ(root.child("logo.png").name(), "logo.png");
  // The store above was given no bucket, so this is the constructor's default.
  EXPECT_EQ(root.child("x").bucket(), "tavrine-embedded");
}

TEST_F(FileStoreImplTest, UploadsReadsAndDescribesObjects) {
  auto ref = rootRef.child("projects/P/icon.png");
  auto put1 = put(ref, "png-bytes", "image/png");
  ASSERT_FALSE(put1.error);
  // The size is the 9 characters of "png-bytes".
  EXPECT_EQ(*put1.value, (ObjectMetadata{"bucket-1", "projects/P/icon.png", "image/png", 9}));
  // Pins the layout on disk: the object's path is kept as it is below the objects folder.
  EXPECT_EQ(tavrine::test::readFile(root / "objects/projects/P/icon.png"), "png-bytes");

  EXPECT_EQ(*get(ref).value, bytesOf("png-bytes"));
  auto meta = await<ObjectMetadata>([&](auto done) { ref.getMetadata(done); });
  EXPECT_EQ(meta.value->contentType, "image/png");

  // Replacing keeps one object with the new bytes and type.
  put(ref, "jpeg", "image/jpg");
  EXPECT_EQ(*get(ref).value, bytesOf("jpeg"));
  meta = await<ObjectMetadata>([&](auto done) { ref.getMetadata(done); });
  EXPECT_EQ(meta.value->contentType, "image/jpg");
  EXPECT_EQ(meta.value->size, 4u);

  // From a file and to a file.
  auto local = tavrine::test::makeTempDir("local");
  tavrine::test::writeFile(local / "a.zip", "zip!");
  auto zip = rootRef.child("exports/a.zip");
  auto put2 = await<ObjectMetadata>(
      [&](auto done) { zip.putFile(local / "a.zip", "application/x-zip-compressed", done); });
  ASSERT_FALSE(put2.error);
  EXPECT_EQ(put2.value->contentType, "application/x-zip-compressed");
  // The "out" folder does not exist yet, so this also covers the creation of parent folders.
  auto written = await<stdfs::path>([&](auto done) { zip.writeToFile(local / "out/copy.zip", done); });
  ASSERT_FALSE(written.error);
  EXPECT_EQ(tavrine::test::readFile(local / "out/copy.zip"), "zip!");

  auto missingFile = await<ObjectMetadata>([&](auto done) { zip.putFile(local / "none.zip", "x", done); });
  // The object path is fine and it is the local source that cannot be read, hence io and not
  // notFound.
  EXPECT_EQ(missingFile.kind(), StorageErrorKind::io);
}

TEST_F(FileStoreImplTest, DeleteAndMissingObjectsReport404) {
  auto ref = rootRef.child("a/b.txt");
  put(ref, "x", "text/plain");
  EXPECT_FALSE(awaitDone([&](auto done) { ref.deleteObject(done); }));

  // The first delete removed the file, so the second one fails its existence check.
  auto again = asStorageError(awaitDone([&](auto done) { ref.deleteObject(done); }));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->kind(), StorageErrorKind::notFound);
  EXPECT_EQ(again->responseCode(), 404);

  auto read = get(ref);
  EXPECT_FALSE(read.value);
  EXPECT_EQ(asStorageError(read.error)->responseCode(), 404);
  // The existence check comes before any writing, so no file is made at the target.
  auto toFile = await<stdfs::path>([&](auto done) { ref.writeToFile(root / "x", done); });
  EXPECT_EQ(toFile.kind(), StorageErrorKind::notFound);
  // A folder is not an object.
  put(rootRef.child("dir/inner.txt"), "x", "text/plain");
  EXPECT_EQ(get(rootRef.child("dir")).kind(), StorageErrorKind::notFound);
}

TEST_F(FileStoreImplTest, DownloadAboveTheCapFailsInsteadOfTruncating) {
  auto ref = rootRef.child("big.bin");
  put(ref, std::string(100, 'x'), "application/octet-stream");
  // The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99.
  EXPECT_EQ(get(ref, 100).value->size(), 100u);
  auto over = get(ref, 99);
  EXPECT_FALSE(over.value);
  EXPECT_EQ(over.kind(), StorageErrorKind::sizeLimitExceeded);

  FileStoreImpl::TestSwitches capped;
  // The lower of the two limits counts, so the 100 bytes are now measured against 10 although the
  // caller allows 100.
  capped.sizeCap = 10;
  store->setTestSwitches(capped);
  EXPECT_EQ(get(ref, 100).kind(), StorageErrorKind::sizeLimitExceeded);
  // Nothing was stored as "small". Existence is checked before size, so the cap does not change
  // the error.
  EXPECT_TRUE(get(rootRef.child("small"), 100).error);  // missing stays 404
  EXPECT_EQ(get(rootRef.child("small"), 100).kind(), StorageErrorKind::notFound);
}

TEST_F(FileStoreImplTest, RefusesPathsThatWouldLeaveTheRoot) {
  // Covers parent steps at the start and in the middle, a "." part, backslashes, a control
  // character, and paths that name no object at all.
  for (const char* bad : {"../outside.txt", "a/../../outside.txt", "a/./b", "a\\..\\b", "", "/", "..",
                          "a/\x01/../.."}) {
    auto ref = StorageReference(store, bad);
    auto outcome = put(ref, "x", "text/plain");
    // Must be an ASSERT: kind() below unwraps the error and would throw if the upload had
    // succeeded.
    ASSERT_TRUE(outcome.error) << bad;
    EXPECT_EQ(outcome.kind(), StorageErrorKind::invalidPath) << bad;
    EXPECT_EQ(asStorageError(outcome.error)->responseCode(), 400);
    EXPECT_EQ(get(ref).kind(), StorageErrorKind::invalidPath) << bad;
    EXPECT_EQ(asStorageError(awaitDone([&](auto done) { ref.deleteObject(done); }))->kind(),
              StorageErrorKind::invalidPath);
  }
  EXPECT_FALSE(stdfs::exists(root.parent_path() / "outside.txt"));
  // Taken literally from root/objects, both "../outside.txt" and "a/../../outside.txt" would land
  // here, one level above the objects folder.
  EXPECT_FALSE(stdfs::exists(root / "outside.txt"));
  EXPECT_FALSE(store->localPath("../x"));
}

TEST_F(FileStoreImplTest, SwitchesForNotFoundAndTransientFailures) {
  auto ref = rootRef.child("a.txt");
  put(ref, "x", "text/plain");

  FileStoreImpl::TestSwitches notFound;
  // The object does exist, so the 404s below come from the switch alone. The delete fails before
  // it removes anything, and the file stays.
  notFound.notFound = true;
  store->setTestSwitches(notFound);
  EXPECT_EQ(asStorageError(get(ref).error)->responseCode(), 404);
  EXPECT_EQ(asStorageError(awaitDone([&](auto done) { ref.deleteObject(done); }))->responseCode(), 404);

  // A fresh set of switches replaces the old one, which also turns notFound off again.
  FileStoreImpl::TestSwitches flaky;
  flaky.transientFailures = 2;
  store->setTestSwitches(flaky);
  // Each failed upload uses up one of the two failures, so the third one, after the loop, goes
  // through.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto outcome = put(ref, "y", "text/plain");
    ASSERT_TRUE(outcome.error);
    auto error = asStorageError(outcome.error);
    EXPECT_EQ(error->kind(), StorageErrorKind::transient);
    // The transient error carries the connection reset that stands for its cause.
    EXPECT_TRUE(error->underlying());
  }
  EXPECT_FALSE(put(ref, "y", "text/plain").error);
  EXPECT_EQ(*get(ref).value, bytesOf("y"));
}

TEST_F(FileStoreImplTest, CompletionsRunInCallOrderOffTheCallersThread) {
  // Filled on the worker without a lock. Jobs run one at a time, and the promise set in the last
  // completion makes these writes visible to this thread before it reads them.
  std::vector<int> order;
  std::promise<void> finished;
  auto caller = std::this_thread::get_id();
  std::thread::id worker;
  for (int i = 0; i < 5; ++i) {
    rootRef.child("n" + std::to_string(i)).putData(bytesOf("v"), "text/plain", [&, i](auto, auto) {
      order.push_back(i);
      worker = std::this_thread::get_id();
      // Relies on the order under test: call 4 was queued last, so when it completes the other
      // four have finished with the captured locals.
      if (i == 4) finished.set_value();
    });
  }
  finished.get_future().get();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(worker != caller);
}
