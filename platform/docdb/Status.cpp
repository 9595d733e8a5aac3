/*
 * Turns error codes and statuses into text for messages, with the status text built on the code's
 * name.
 */
#include "platform/docdb/Status.h"

namespace platform::docdb {

const char* errorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok: return "Ok";
    case ErrorCode::InvalidArgument: return "InvalidArgument";
    case ErrorCode::NotFound: return "NotFound";
    case ErrorCode::PermissionDenied: return "PermissionDenied";
    case ErrorCode::Unavailable: return "Unavailable";
    case ErrorCode::FailedPrecondition: return "FailedPrecondition";
    case ErrorCode::DataLoss: return "DataLoss";
    case ErrorCode::ResourceExhausted: return "ResourceExhausted";
    case ErrorCode::Cancelled: return "Cancelled";
    case ErrorCode::Aborted: return "Aborted";
    case ErrorCode::Internal: return "Internal";
  }
  // Reached only by a value cast from outside the enum; with no default case, compilers can warn
  // when a new code lacks its name.
  return "Unknown";
}

std::string Status::toString() const {
  // An Ok status drops any message it carries.
  if (ok()) return "Ok";
  // An empty message still leaves the separator: "NotFound: ".
  return std::string(errorCodeName(code_)) + ": " + message_;
}

}  // namespace platform::docdb
