/*
 * Derives a response code from an error's kind and recovers a storage error from an exception
 * pointer.
 */
#include "platform/filestore/StorageError.h"

namespace platform::filestore {

StorageError::StorageError(StorageErrorKind kind, const std::string& message, std::exception_ptr underlying)
    : std::runtime_error(message), kind_(kind), underlying_(std::move(underlying)) {}

int StorageError::responseCode() const noexcept {
  switch (kind_) {
    case StorageErrorKind::notFound: return 404;
    case StorageErrorKind::invalidPath: return 400;
    case StorageErrorKind::transient: return 503;
    case StorageErrorKind::sizeLimitExceeded:
    case StorageErrorKind::io: return 0;
  }
  // Reached only by a value outside the enumerators.
  return 0;
}

std::optional<StorageError> asStorageError(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    // An exception_ptr gives no direct access to what it holds, so it is rethrown and caught by
    // type.
    std::rethrow_exception(error);
  } catch (const StorageError& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace platform::filestore
