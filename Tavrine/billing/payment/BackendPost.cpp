#include "Tavrine/billing/payment/BackendPost.h"

#include "Tavrine/backend/IdTokenProvider.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/FlatMap.h"

namespace tavrine {

namespace rx = platform::rx;

rx::Single<BackendExchange> postToBackend(const BackendPostContext& context, std::string_view path, std::string body,
                                          std::exception_ptr (*failure)(std::string), platform::http::Headers extraHeaders) {
  const auto url = backendUrl(context.buildConfig, path);
  if (!url) return rx::Single<BackendExchange>::error(failure("the backend address is not set up on this computer"));
  return context.idTokenProvider->fetchIdToken().flatMap(
      [client = context.httpClient, queue = context.networkingQueue, url = *url, body = std::move(body),
       failure, extraHeaders = std::move(extraHeaders)](const std::optional<std::string>& token) {
        if (!token || token->empty()) return rx::Single<BackendExchange>::error(failure("no signed-in user session"));
        platform::http::Headers headers{{"Content-Type", "application/json"},
                                        {"Accept", "application/json"},
                                        {"Authorization", "Bearer " + *token}};
        headers.insert(headers.end(), extraHeaders.begin(), extraHeaders.end());
        return postJson(client, url, std::move(headers), body, queue);
      });
}

}  // namespace tavrine
