#pragma once
// What every JSON request to the backend shares: the address from the build
// configuration's endpoint group, the POST with its time-out and accepted
// statuses (200 to 299), and the failure text of a failed exchange.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/BuildConfig.h"
#include "platform/http/HttpRequest.h"
#include "platform/rx/Fwd.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

inline constexpr std::chrono::seconds kBackendRequestTimeout{30};

// "<host of the configuration's group><path>", or nothing when the deployment
// settings name no host ("backendHost").
std::optional<std::string> backendUrl(BuildConfig config, std::string_view path);

// How an exchange ended: a response with a status of 200 to 299, or an error.
struct BackendExchange {
  std::optional<platform::http::HttpResponse> response;
  std::exception_ptr error;
};

// POSTs `body` with `headers` (in that order) and delivers how it ended on
// `networkingQueue`. Never fails itself; disposing does not abort the request.
platform::rx::Single<BackendExchange> postJson(std::shared_ptr<platform::http::HttpClient> client, std::string url,
                                               platform::http::Headers headers, std::string body,
                                               std::shared_ptr<platform::rx::DispatchQueue> networkingQueue);

// The message of a failed exchange: the backend's error body when it has one,
// else the client's own description.
std::string failureText(const std::exception_ptr& error);

}  // namespace tavrine
