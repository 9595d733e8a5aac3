/*
 * Builds the error of a failed exchange and gets it back by value from an exception_ptr;
 * rethrowing is how the stored type is learned.
 */
#include "platform/http/HttpError.h"

namespace platform::http {

HttpError::HttpError(HttpErrorKind kind, const std::string& description, std::optional<HttpResponse> response)
    : std::runtime_error(description), kind_(kind), response_(std::move(response)) {}

std::optional<HttpError> asHttpError(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const HttpError& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace platform::http
