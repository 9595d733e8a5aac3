#pragma once
// HttpClient over libcurl. Follows up to 10 redirects as Redirects.h allows
// (none for a request with a secret or a body, never from https to http).
// Closing or destroying the client cancels the exchanges still running and
// waits for them.

#include <functional>
#include <memory>
#include <string>

#include "platform/http/HttpClient.h"

namespace platform::http {

class HttpClientImpl : public HttpClient {
 public:
  // The certificate authority (PEM) that a request's server is checked
  // against instead of the system's, "" for the system's: a team's own
  // services are signed by the team's own authority.
  using AuthorityFor = std::function<std::string(const std::string& url)>;

  HttpClientImpl();
  explicit HttpClientImpl(AuthorityFor authorityFor);
  ~HttpClientImpl() override;

  std::shared_ptr<HttpCall> start(HttpRequest request, ResponseCompletion done) override;
  void close() override;

 private:
  struct Calls;
  std::unique_ptr<Calls> calls_;
  AuthorityFor authorityFor_;
};

}  // namespace platform::http
