#pragma once
// Thrown for programming errors (bad path, id, field, value, query) at the call
// that makes them, and for stores that cannot be opened.

#include <stdexcept>

#include "platform/docdb/Status.h"

namespace platform::docdb {

class DocdbError : public std::runtime_error {
 public:
  explicit DocdbError(Status status)
      : std::runtime_error(status.toString()), status_(std::move(status)) {}
  DocdbError(ErrorCode code, const std::string& message) : DocdbError(Status(code, message)) {}
  const Status& status() const { return status_; }
  ErrorCode code() const { return status_.code(); }

 private:
  Status status_;
};

}  // namespace platform::docdb
