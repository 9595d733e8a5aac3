#pragma once
// Outcome of a database operation: ok, or an error of a named kind with a message.
// A plain value; copy freely between threads.

#include <cstddef>
#include <string>

namespace platform::docdb {

enum class ErrorCode {
  Ok,
  InvalidArgument,     // bad path, id, field, value or query
  NotFound,            // update of a missing document
  PermissionDenied,    // the backend refused the write
  Unavailable,         // backend not reachable (offline)
  FailedPrecondition,  // e.g. settings changed after first use
  DataLoss,            // a store on disk is corrupt, or writes in it were lost
  ResourceExhausted,   // a disk is full: the write was not stored
  Cancelled,           // the client was closed
  Aborted,             // not applied: the writer is asked about it (a newer value met)
  Internal,
};

class Status {
 public:
  Status() = default;
  Status(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}
  static Status okStatus() { return {}; }

  bool ok() const { return code_ == ErrorCode::Ok; }
  ErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }
  // "PermissionDenied: writes are refused", or "Ok".
  std::string toString() const;
  // Of a batch that met newer values (Aborted): how many of its writes wait
  // for the writer's answer. Those made over nothing changed went out again.
  size_t askedWrites() const { return askedWrites_; }
  Status& withAskedWrites(size_t writes) {
    askedWrites_ = writes;
    return *this;
  }

 private:
  ErrorCode code_ = ErrorCode::Ok;
  std::string message_;
  size_t askedWrites_ = 0;
};

const char* errorCodeName(ErrorCode code);

}  // namespace platform::docdb
