#pragma once
// The error of a failed exchange. A status outside the accepted range is
// `badStatus` and keeps the response (its body often explains the failure).
// what() is a sentence fit to show the user.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/http/HttpRequest.h"

namespace platform::http {

enum class HttpErrorKind { invalidRequest, transport, timeout, cancelled, badStatus };

class HttpError : public std::runtime_error {
 public:
  HttpError(HttpErrorKind kind, const std::string& description, std::optional<HttpResponse> response = std::nullopt);

  HttpErrorKind kind() const noexcept { return kind_; }
  // The status of a `badStatus` error, else 0.
  int status() const noexcept { return response_ ? response_->status : 0; }
  const std::optional<HttpResponse>& response() const noexcept { return response_; }
  std::string localizedDescription() const { return what(); }

 private:
  HttpErrorKind kind_;
  std::optional<HttpResponse> response_;
};

// The HTTP error inside `error`, if it holds one.
std::optional<HttpError> asHttpError(std::exception_ptr error);

}  // namespace platform::http
