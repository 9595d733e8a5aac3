/*
 * Turns the asynchronous exchange into a blocking call: the completion fills two locals by
 * reference, and the wait keeps them in scope until it has run.
 */
#include "platform/http/HttpClient.h"

namespace platform::http {

HttpResponse HttpClient::perform(HttpRequest request) {
  std::optional<HttpResponse> result;
  std::exception_ptr failure;
  auto call = start(std::move(request), [&](std::optional<HttpResponse> response, std::exception_ptr error) {
    result = std::move(response);
    failure = error;
  });
  call->wait();
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace platform::http
