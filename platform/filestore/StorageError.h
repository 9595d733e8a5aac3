#pragma once
// The one error type of file storage. A missing object is `notFound` with the
// response code 404, as the remote service reports it; a transient error carries
// the error that caused it as `underlying()`.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::filestore {

enum class StorageErrorKind { notFound, sizeLimitExceeded, transient, invalidPath, io };

class StorageError : public std::runtime_error {
 public:
  StorageError(StorageErrorKind kind, const std::string& message, std::exception_ptr underlying = nullptr);

  StorageErrorKind kind() const noexcept { return kind_; }
  // The status of the storage service's response: 404 not found, 400 refused
  // path, 503 transient; 0 when no response status applies.
  int responseCode() const noexcept;
  // The error behind this one, when there is one.
  std::exception_ptr underlying() const noexcept { return underlying_; }

 private:
  StorageErrorKind kind_;
  std::exception_ptr underlying_;
};

// The storage error held by `error`, if it holds one.
std::optional<StorageError> asStorageError(std::exception_ptr error);

}  // namespace platform::filestore
