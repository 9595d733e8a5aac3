/*
 * Builds backend addresses, sends POST requests as a Single, and turns a failed exchange into
 * readable text. An error handed over by the client travels inside the delivered BackendExchange
 * value, so a subscriber looks at its error field and gives that to failureText when it is set.
 */
#include "Tavrine/backend/BackendExchange.h"

#include "Tavrine/shared/BackendErrorResponse.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Single.h"

namespace tavrine {

std::optional<std::string> backendUrl(BuildConfig config, std::string_view path) {
  auto host = config.setting("backendHost");
  if (!host || host->empty()) return std::nullopt;
  while (!host->empty() && host->back() == '/') host->pop_back();
  // The path brings its own slash, which is why the trailing ones were stripped: "host//" with
  // "/v1" gives "host/v1".
  return *host + std::string(path);
}

platform::rx::Single<BackendExchange> postJson(std::shared_ptr<platform::http::HttpClient> client, std::string url,
                                               platform::http::Headers headers, std::string body,
                                               std::shared_ptr<platform::rx::DispatchQueue> networkingQueue) {
  using namespace platform;
  return rx::Single<BackendExchange>::create([client, url = std::move(url), headers = std::move(headers),
                                              body = std::move(body),
                                              networkingQueue](rx::SingleObserver<BackendExchange> observer) {
    http::HttpRequest request;
    request.method = http::Method::post;
    // Captures are const in this lambda, so address, headers and body are copied and stay intact
    // for a further subscription.
    request.url = url;
    request.headers = headers;
    request.body = body;
    request.timeout = kBackendRequestTimeout;
    client->start(std::move(request), [observer, networkingQueue](std::optional<http::HttpResponse> response,
                                                                 std::exception_ptr error) {
      // Moves delivery off whichever thread the client calls back on.
      networkingQueue->async([observer, response = std::move(response), error] {
        observer.onSuccess(BackendExchange{response, error});
      });
    });
    return rx::Disposable();
  });
}

std::string failureText(const std::exception_ptr& error) {
  if (const auto http = platform::http::asHttpError(error)) {
    std::optional<std::string> body;
    if (http->response()) body = http->response()->body;
    return backendFailureText(http->localizedDescription(), body);
  }
  try {
    // An exception_ptr can only be read by rethrowing it, so the error must not be null here.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace tavrine
