#pragma once
// The payment requests' common road to the backend: the signed-in user's ID
// token as bearer, then a JSON POST with "Content-Type" and "Accept" set to
// "application/json", answered on the network queue. Internal to the payment
// services.

#include <memory>
#include <string>
#include <string_view>

#include "Tavrine/backend/BackendExchange.h"

namespace tavrine {

class IdTokenProvider;

struct BackendPostContext {
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue;
  std::shared_ptr<const IdTokenProvider> idTokenProvider;
  BuildConfig buildConfig = BuildConfig::current();
};

// Fails with TavrineError `failure` (given the message) when there is no
// session or no backend address; the exchange itself never fails.
platform::rx::Single<BackendExchange> postToBackend(const BackendPostContext& context, std::string_view path,
                                                    std::string body, std::exception_ptr (*failure)(std::string),
                                                    platform::http::Headers extraHeaders = {});

}  // namespace tavrine
