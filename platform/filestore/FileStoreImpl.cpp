/*
 * Keeps each object as a regular file under root/objects and its content type as a small text file
 * at the same relative path under root/types. Public operations copy their arguments into a job
 * and queue it; the worker takes jobs from the front, does the disk work and calls the completion.
 * Helpers signal failure by throwing StorageError, which deliver, or deleteObject's own catch,
 * turns into the completion's error. The mutex guards the queue, the stop flag and the test
 * switches. Root and bucket are read without it, so they must not change once the worker has
 * started.
 */
#include "platform/filestore/FileStoreImpl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/filestore/StorageError.h"
#include "platform/filestore/StorageReference.h"
#include "platform/fs/Folders.h"
#include "platform/fs/SafePath.h"
#include "platform/sync/Mutex.h"

namespace platform::filestore {

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kDefaultContentType = "application/octet-stream";

[[noreturn]] void fail(StorageErrorKind kind, const std::string& message, std::exception_ptr underlying = nullptr) {
  throw StorageError(kind, message, std::move(underlying));
}

Bytes readWhole(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(StorageErrorKind::io, "cannot read " + file.string());
  Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) fail(StorageErrorKind::io, "cannot read " + file.string());
  return out;
}

// Writes beside the target, then renames over it.
void writeAtomically(const stdfs::path& target, const void* data, size_t size) {
  std::error_code ec;
  stdfs::path refused;
  // A nonzero result is an error code; refused, when filled in, names the folder that caused it,
  // which may not be the direct parent.
  if (const int error = fs::ensurePrivateDir(target.parent_path(), &refused))
    fail(StorageErrorKind::io, fs::whyNotAFolder(refused.empty() ? target.parent_path() : refused, error));
  // Process id and counter together keep temporary names apart between processes and between
  // stores in one process, for example icon.png.tmp-812-0, then icon.png.tmp-812-1. The name
  // extends the target's, so both lie in one folder and the rename does not cross file systems.
  static std::atomic<unsigned> counter{0};
  stdfs::path temp = target;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  {
    // O_NOFOLLOW makes the open fail if a symbolic link already sits at the temporary name,
    // instead of writing through it.
    const int fd = fs::openPrivateFile(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = fd >= 0;
    // write may take fewer bytes than asked: with 10 left and 6 written, p moves on by 6 and 4
    // remain for the next round. An interrupted call is retried, and a result of 0 counts as
    // failure so the loop cannot spin. Size 0 skips the loop and leaves an empty file.
    while (ok && left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) p += n, left -= size_t(n);
    }
    // Some write errors surface only at close, so a failed close must also stop the rename.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
      stdfs::remove(temp, ec);
      fail(StorageErrorKind::io, "cannot write " + target.string());
    }
  }
  stdfs::rename(temp, target, ec);
  if (ec) {
    // A second error code keeps the cleanup from overwriting ec, whose message is still needed
    // below.
    std::error_code ignored;
    stdfs::remove(temp, ignored);
    fail(StorageErrorKind::io, "cannot write " + target.string() + ": " + ec.message());
  }
}

}  // namespace

// Owned jointly by the store and the worker's lambda. Apart from the constructor's set-up, the
// file work and the switches are reached from jobs on the worker.
struct FileStoreImpl::State {
  stdfs::path root;
  std::string bucket;

  Mutex mutex;
  CondVar wake;
  std::deque<std::function<void()>> queue GUARDED_BY(mutex);
  bool stopping GUARDED_BY(mutex) = false;
  TestSwitches switches GUARDED_BY(mutex);
  std::thread worker;

  void run() {
    for (;;) {
      std::function<void()> job;
      {
        MutexLock lock(mutex);
        while (!stopping && queue.empty()) wake.wait(mutex);
        // Stopping alone does not end the loop: it returns only once the queue is empty, so jobs
        // queued before destruction still run and their completions are called.
        if (queue.empty()) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      // Runs with the mutex released, because a completion may call the store again and post takes
      // the same mutex.
      job();
    }
  }

  void post(std::function<void()> job) {
    {
      MutexLock lock(mutex);
      queue.push_back(std::move(job));
    }
    wake.notifyOne();
  }

  // Takes one transient failure when one is pending.
  void checkTransient() {
    // The throw below leaves with the lock held, and unwinding releases it. Callers check the path
    // and, for reads and deletes, the object's existence first, so a refused path or an absent
    // object does not use up a failure.
    MutexLock lock(mutex);
    if (switches.transientFailures > 0) {
      --switches.transientFailures;
      auto cause = std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::connection_reset)));
      fail(StorageErrorKind::transient, "the storage service is unavailable, try again", cause);
    }
  }

  void checkNotFound(const std::string& path) {
    bool forced;
    {
      MutexLock lock(mutex);
      forced = switches.notFound;
    }
    if (forced) fail(StorageErrorKind::notFound, "object does not exist: " + path);
  }

  std::optional<stdfs::path> confine(const char* tree, const std::string& path) const {
    return fs::confinePath(root / tree, normalizeObjectPath(path));
  }

  stdfs::path objectFile(const std::string& path) const {
    std::string why;
    auto file = fs::confinePath(root / "objects", normalizeObjectPath(path), &why);
    if (!file) fail(StorageErrorKind::invalidPath, "refused object path \"" + path + "\": " + why);
    return *file;
  }

  // Call only after objectFile has accepted the same path, since the optional is dereferenced
  // without a test.
  stdfs::path typeFile(const std::string& path) const { return *confine("types", path); }

  stdfs::path existingObject(const std::string& path) {
    // Tested before the path, so while the switch is on even a refused path reports notFound.
    // Uploads do not come through here and still succeed.
    checkNotFound(path);
    auto file = objectFile(path);
    std::error_code ec;
    // False for a folder too: with "dir/inner.txt" stored, "dir" is notFound. The error code
    // overload turns a failed lookup into notFound as well, rather than a foreign exception.
    if (!stdfs::is_regular_file(file, ec)) fail(StorageErrorKind::notFound, "object does not exist: " + path);
    return file;
  }

  ObjectMetadata metadataOf(const std::string& path, const stdfs::path& file) {
    ObjectMetadata meta{bucket, normalizeObjectPath(path), kDefaultContentType, 0};
    std::error_code ec;
    meta.size = stdfs::file_size(file, ec);
    if (ec) fail(StorageErrorKind::io, "cannot read " + file.string() + ": " + ec.message());
    std::ifstream in(typeFile(path));
    std::string type;
    // An absent or empty type file leaves the default type in place, so an object can be described
    // without one.
    if (in && std::getline(in, type) && !type.empty()) meta.contentType = type;
    return meta;
  }

  ObjectMetadata store(const std::string& path, const Bytes& data, const std::string& contentType) {
    auto file = objectFile(path);
    checkTransient();
    writeAtomically(file, data.data(), data.size());
    // The default is written out for an empty type, so the metadata returned here agrees with what
    // metadataOf reads later.
    std::string type = contentType.empty() ? kDefaultContentType : contentType;
    writeAtomically(typeFile(path), type.data(), type.size());
    return ObjectMetadata{bucket, normalizeObjectPath(path), type, data.size()};
  }
};

stdfs::path FileStoreImpl::defaultRoot() { return fs::dataDir() / "filestore"; }

FileStoreImpl::FileStoreImpl(stdfs::path root, std::string bucket) : state_(std::make_shared<State>()) {
  state_->root = std::move(root);
  state_->bucket = std::move(bucket);
  // The worker keeps the state alive, so the store may be let go from a completion.
  state_->worker = std::thread([s = state_] { s->run(); });
}

FileStoreImpl::~FileStoreImpl() {
  {
    MutexLock lock(state_->mutex);
    // Set under the mutex so the change cannot fall between the worker's test of the flag and its
    // wait, which would lose the wake-up.
    state_->stopping = true;
  }
  state_->wake.notifyOne();
  // A thread cannot join itself. Once detached, the worker goes back to its loop, drains the queue
  // and returns; its own shared_ptr keeps State alive until then.
  if (state_->worker.get_id() == std::this_thread::get_id()) {
    state_->worker.detach();  // the last owner let go inside a completion
  } else {
    state_->worker.join();
  }
}

void FileStoreImpl::setTestSwitches(TestSwitches switches) {
  MutexLock lock(state_->mutex);
  // Replaces the whole set, including what is left of a failure count. Switches are read when a
  // job runs, so jobs already queued see the new values.
  state_->switches = switches;
}

std::optional<stdfs::path> FileStoreImpl::localPath(const std::string& path) const {
  return state_->confine("objects", path);
}

std::string FileStoreImpl::bucket() const { return state_->bucket; }

namespace {

// Runs `work` and hands its value or its error to `done`.
template <class T, class Work>
void deliver(const Completion<T>& done, Work&& work) {
  std::optional<T> value;
  std::exception_ptr error;
  try {
    value = work();
  } catch (...) {
    error = std::current_exception();
  }
  // Called outside the try, so an exception from the completion is not taken for the work's error.
  // It would leave the worker's thread function and end the process, so completions must not
  // throw. An empty completion is skipped, but the work has still been done.
  if (done) done(std::move(value), error);
}

}  // namespace

void FileStoreImpl::putData(const std::string& path, Bytes data, const std::string& contentType,
                            Completion<ObjectMetadata> done) {
  // The raw pointer is enough because the worker holds the state while it runs jobs; a shared_ptr
  // here would make State own itself through its queue.
  state_->post([s = state_.get(), path, data = std::move(data), contentType, done = std::move(done)] {
    deliver(done, [&] { return s->store(path, data, contentType); });
  });
}

void FileStoreImpl::putFile(const std::string& path, const stdfs::path& localFile, const std::string& contentType,
                            Completion<ObjectMetadata> done) {
  state_->post([s = state_.get(), path, localFile, contentType, done = std::move(done)] {
    deliver(done, [&] {
      s->objectFile(path);  // refuse a bad path before reading anything
      return s->store(path, readWhole(localFile), contentType);
    });
  });
}

void FileStoreImpl::getData(const std::string& path, std::uint64_t maxSize, Completion<Bytes> done) {
  state_->post([s = state_.get(), path, maxSize, done = std::move(done)] {
    deliver(done, [&] {
      auto file = s->existingObject(path);
      s->checkTransient();
      std::uint64_t cap = maxSize;
      {
        MutexLock lock(s->mutex);
        // The switch can only lower the limit: maxSize 100 with sizeCap 10 gives 10, while sizeCap
        // 500 leaves 100.
        if (s->switches.sizeCap) cap = std::min(cap, *s->switches.sizeCap);
      }
      std::error_code ec;
      auto size = stdfs::file_size(file, ec);
      if (ec) fail(StorageErrorKind::io, "cannot read " + file.string() + ": " + ec.message());
      // Checked before reading, so an oversized object is not loaded into memory. A size equal to
      // the cap passes.
      if (size > cap) {
        fail(StorageErrorKind::sizeLimitExceeded, "object " + path + " has " + std::to_string(size) +
                                                      " bytes, more than the maximum of " + std::to_string(cap));
      }
      auto bytes = readWhole(file);
      // The object may have been replaced between the size check and the read.
      if (bytes.size() > cap) fail(StorageErrorKind::sizeLimitExceeded, "object " + path + " exceeds the maximum size");
      return bytes;
    });
  });
}

void FileStoreImpl::writeToFile(const std::string& path, const stdfs::path& localFile,
                                Completion<stdfs::path> done) {
  state_->post([s = state_.get(), path, localFile, done = std::move(done)] {
    deliver(done, [&] {
      auto file = s->existingObject(path);
      s->checkTransient();
      auto bytes = readWhole(file);
      // The local path is the caller's own and is not confined to the root.
      writeAtomically(localFile, bytes.data(), bytes.size());
      return localFile;
    });
  });
}

void FileStoreImpl::getMetadata(const std::string& path, Completion<ObjectMetadata> done) {
  state_->post([s = state_.get(), path, done = std::move(done)] {
    deliver(done, [&] {
      auto file = s->existingObject(path);
      s->checkTransient();
      return s->metadataOf(path, file);
    });
  });
}

void FileStoreImpl::deleteObject(const std::string& path, DoneCompletion done) {
  state_->post([s = state_.get(), path, done = std::move(done)] {
    std::exception_ptr error;
    try {
      auto file = s->existingObject(path);
      s->checkTransient();
      std::error_code ec;
      stdfs::remove(file, ec);
      if (ec) fail(StorageErrorKind::io, "cannot delete " + path + ": " + ec.message());
      // The result is ignored: a type file left behind cannot be reached without its object, and
      // the next upload to the path replaces it.
      stdfs::remove(s->typeFile(path), ec);
    } catch (...) {
      error = std::current_exception();
    }
    if (done) done(error);
  });
}

}  // namespace platform::filestore
