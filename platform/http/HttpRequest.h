#pragma once
// Plain values of one HTTP exchange. Header names compare case-insensitively;
// their order is kept as given.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

enum class Method { get, head, post, put, patch, del };

// "GET", "HEAD", "POST", "PUT", "PATCH", "DELETE".
std::string_view methodName(Method method);

using Headers = std::vector<std::pair<std::string, std::string>>;

// The first value of `name` in `headers`, compared case-insensitively.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);

struct HttpRequest {
  Method method = Method::get;
  std::string url{};
  Headers headers{};
  std::string body{};
  // Whole exchange, from connecting to the last byte.
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};
  // Statuses outside [minStatus, maxStatus] fail with HttpErrorKind::badStatus.
  int minStatus = 200;
  int maxStatus = 299;
  // The answer's body, once inflated, is refused past this many bytes.
  std::size_t maxResponseBytes = std::size_t{256} << 20;

  // Replaces every header of that name.
  HttpRequest& setHeader(std::string name, std::string value);
};

struct HttpResponse {
  int status = 0;
  Headers headers{};
  std::string body{};

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

}  // namespace platform::http
