/*
 * Turns each file operation into a job that makes at most one blocking gRPC call and passes the
 * outcome to the caller's completion. The operations capture their arguments and post the job; the
 * worker's loop takes jobs off a deque under one mutex and runs them with it released. Uploads
 * share Impl::put and downloads Impl::get, while metadata and deletion call the stub themselves.
 * Destruction drains the queue and joins the worker, which is what allows a job to hold a plain
 * pointer to Impl.
 */
#include "platform/filestore/RemoteFileStore.h"

#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/filestore/StorageError.h"
#include "remote.grpc.pb.h"
#include "platform/sync/Mutex.h"

namespace platform::filestore {

namespace wire = remote::wire;

struct RemoteFileStore::Impl {
  std::unique_ptr<wire::FileService::Stub> stub;
  Mutex mu;
  CondVar cv;
  std::deque<std::function<void()>> work GUARDED_BY(mu);
  bool stopping GUARDED_BY(mu) = false;
  std::thread thread;

  void run() {
    MutexLock lock(mu);
    while (true) {
      while (!stopping && work.empty()) cv.wait(mu);
      // Stopping alone does not end the loop: jobs still queued run first, and only an empty deque
      // after a stop returns.
      if (work.empty()) return;
      auto job = std::move(work.front());
      work.pop_front();
      // The job runs unlocked, so other threads can post during a long call and a completion can
      // post to the same store without deadlock.
      lock.unlock();
      job();
      lock.lock();
    }
  }
  void post(std::function<void()> job) {
    MutexLock lock(mu);
    work.push_back(std::move(job));
    cv.notifyOne();
  }

  // The server's refusal as the store's error; anything else is transient.
  static std::exception_ptr errorOf(const grpc::Status& st) {
    // The text is read as a StorageErrorKind number, a newline and the message: a 1, a newline and
    // "too big" give sizeLimitExceeded with "too big". The order of the enumerators is therefore
    // part of what is agreed with the server. A number past io, such as 9, falls through to
    // transient at the end.
    if (st.error_code() == grpc::StatusCode::FAILED_PRECONDITION) {
      auto nl = st.error_message().find('\n');
      int kind = std::atoi(st.error_message().substr(0, nl).c_str());
      std::string message = nl == std::string::npos ? "" : st.error_message().substr(nl + 1);
      if (kind >= 0 && kind <= int(StorageErrorKind::io))
        return std::make_exception_ptr(StorageError(StorageErrorKind(kind), message));
    }
    // Over one of the server's limits: no retry mends it.
    if (st.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED)
      return std::make_exception_ptr(StorageError(StorageErrorKind::sizeLimitExceeded, st.error_message()));
    if (st.error_code() == grpc::StatusCode::PERMISSION_DENIED || st.error_code() == grpc::StatusCode::UNAUTHENTICATED)
      return std::make_exception_ptr(StorageError(StorageErrorKind::io, "permission denied: " + st.error_message()));
    return std::make_exception_ptr(
        StorageError(StorageErrorKind::transient, "the team server is unreachable: " + st.error_message()));
  }
  static ObjectMetadata metadataOf(const wire::ObjectMetadata& m) {
    return ObjectMetadata{m.bucket(), m.path(), m.content_type(), m.size()};
  }
  static void deadline(grpc::ClientContext& ctx) {
    // The deadline is a point in time, so it is set afresh for each call. A stalled call holds up
    // the jobs behind it for up to five minutes.
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::minutes(5));
  }

  void put(const std::string& path, std::string data, const std::string& contentType, Completion<ObjectMetadata> done) {
    wire::PutRequest req;
    req.set_path(path);
    req.set_content_type(contentType);
    req.set_data(std::move(data));
    wire::ObjectMetadata resp;
    grpc::ClientContext ctx;
    deadline(ctx);
    auto st = stub->Put(&ctx, req, &resp);
    if (!st.ok()) return done(std::nullopt, errorOf(st));
    done(metadataOf(resp), nullptr);
  }
  // Writes `*error` only on failure, so the caller's pointer stays null beside returned bytes;
  // `error` itself must not be null.
  std::optional<Bytes> get(const std::string& path, std::uint64_t maxSize, std::exception_ptr* error) {
    wire::ObjectRequest req;
    req.set_path(path);
    req.set_max_size(maxSize);
    wire::DataResponse resp;
    grpc::ClientContext ctx;
    deadline(ctx);
    auto st = stub->Get(&ctx, req, &resp);
    if (!st.ok()) {
      *error = errorOf(st);
      return std::nullopt;
    }
    return Bytes(resp.data().begin(), resp.data().end());
  }
};

RemoteFileStore::RemoteFileStore(const remote::ServerSettings& settings, remote::IdTokenSupplier idToken)
    : impl_(std::make_shared<Impl>()) {
  impl_->stub = wire::FileService::NewStub(remote::makeChannel(settings, std::move(idToken)));
  // Started last, with the stub in place; the stub is not replaced afterwards, so jobs use it
  // without the lock.
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

// Blocks until the queued jobs have run. It must not run on the worker itself, as within a
// completion, since a thread cannot join itself.
RemoteFileStore::~RemoteFileStore() {
  {
    MutexLock lock(impl_->mu);
    impl_->stopping = true;
    impl_->cv.notifyOne();
  }
  // Joined with the lock released, because the worker needs it to see `stopping`.
  impl_->thread.join();
}

std::string RemoteFileStore::bucket() const { return "tavrine-team"; }

void RemoteFileStore::putData(const std::string& path, Bytes data, const std::string& contentType,
                              Completion<ObjectMetadata> done) {
  impl_->post([impl = impl_.get(), path, data = std::move(data), contentType, done = std::move(done)]() mutable {
    impl->put(path, std::string(data.begin(), data.end()), contentType, std::move(done));
  });
}

void RemoteFileStore::putFile(const std::string& path, const std::filesystem::path& localFile,
                              const std::string& contentType, Completion<ObjectMetadata> done) {
  impl_->post([impl = impl_.get(), path, localFile, contentType, done = std::move(done)]() mutable {
    // Opened when the job's turn comes, not at the call, so the file must stay in place until the
    // completion; its whole content is held in memory.
    std::ifstream in(localFile, std::ios::binary);
    if (!in) return done(std::nullopt, std::make_exception_ptr(StorageError(StorageErrorKind::io, "cannot read " + localFile.string())));
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    impl->put(path, std::move(data), contentType, std::move(done));
  });
}

void RemoteFileStore::getData(const std::string& path, std::uint64_t maxSize, Completion<Bytes> done) {
  impl_->post([impl = impl_.get(), path, maxSize, done = std::move(done)] {
    std::exception_ptr error;
    auto bytes = impl->get(path, maxSize, &error);
    done(std::move(bytes), error);
  });
}

void RemoteFileStore::writeToFile(const std::string& path, const std::filesystem::path& localFile,
                                  Completion<std::filesystem::path> done) {
  impl_->post([impl = impl_.get(), path, localFile, done = std::move(done)] {
    std::exception_ptr error;
    auto bytes = impl->get(path, 0, &error);
    // The local file is touched only after the download succeeded, so a failed one leaves an
    // earlier file as it was.
    if (!bytes) return done(std::nullopt, error);
    std::error_code ec;
    // `ec` is not looked at: a folder that could not be made shows as a failed open below.
    std::filesystem::create_directories(localFile.parent_path(), ec);
    std::ofstream out(localFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    if (!out) return done(std::nullopt, std::make_exception_ptr(StorageError(StorageErrorKind::io, "cannot write " + localFile.string())));
    done(localFile, nullptr);
  });
}

void RemoteFileStore::getMetadata(const std::string& path, Completion<ObjectMetadata> done) {
  impl_->post([impl = impl_.get(), path, done = std::move(done)] {
    wire::ObjectRequest req;
    req.set_path(path);
    wire::ObjectMetadata resp;
    grpc::ClientContext ctx;
    Impl::deadline(ctx);
    auto st = impl->stub->GetMetadata(&ctx, req, &resp);
    if (!st.ok()) return done(std::nullopt, Impl::errorOf(st));
    done(Impl::metadataOf(resp), nullptr);
  });
}

void RemoteFileStore::deleteObject(const std::string& path, DoneCompletion done) {
  impl_->post([impl = impl_.get(), path, done = std::move(done)] {
    wire::ObjectRequest req;
    req.set_path(path);
    wire::Empty resp;
    grpc::ClientContext ctx;
    Impl::deadline(ctx);
    auto st = impl->stub->Delete(&ctx, req, &resp);
    done(st.ok() ? nullptr : Impl::errorOf(st));
  });
}

}  // namespace platform::filestore
