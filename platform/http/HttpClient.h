#pragma once
// The HTTP client. `start` runs an exchange on a worker thread and calls the
// completion there exactly once, with the response or an error (an HttpError
// inside the exception_ptr); `perform` is the blocking form and throws the
// HttpError. TLS peers are always verified. Safe for concurrent use.

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http/HttpRequest.h"

namespace platform::http {

using ResponseCompletion = std::function<void(std::optional<HttpResponse> response, std::exception_ptr error)>;

// A running exchange.
class HttpCall {
 public:
  virtual ~HttpCall() = default;
  // Ends the exchange as soon as possible with HttpErrorKind::cancelled
  // (unless it has finished already). Safe from any thread.
  virtual void cancel() = 0;
  // Blocks until the completion has run.
  virtual void wait() = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::shared_ptr<HttpCall> start(HttpRequest request, ResponseCompletion done) = 0;
  HttpResponse perform(HttpRequest request);
  // Ends the client's work for good (the program's exit): every running
  // exchange is cancelled and its completion has run when this returns; an
  // exchange started afterwards ends at once, cancelled. So an exit never
  // waits on the network, and no answer arrives after its receiver went.
  virtual void close() {}
};

}  // namespace platform::http
