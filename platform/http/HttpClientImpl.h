#pragma once
// HttpClient over libcurl. Follows up to 10 redirects within http and https.
// Destroying the client cancels the exchanges still running and waits for them.

#include <memory>

#include "platform/http/HttpClient.h"

namespace platform::http {

class HttpClientImpl : public HttpClient {
 public:
  HttpClientImpl();
  ~HttpClientImpl() override;

  std::shared_ptr<HttpCall> start(HttpRequest request, ResponseCompletion done) override;

 private:
  struct Calls;
  std::unique_ptr<Calls> calls_;
};

}  // namespace platform::http
