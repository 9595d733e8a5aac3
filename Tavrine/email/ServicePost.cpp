#include "Tavrine/email/ServicePost.h"

#include <chrono>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Single.h"

namespace tavrine {

std::optional<std::string> PostOutcome::errorBody() const {
  const auto http = platform::http::asHttpError(error);
  if (!http || !http->response() || http->response()->body.empty()) return std::nullopt;
  return http->response()->body;
}

std::string PostOutcome::errorDescription() const {
  if (!error) return "";
  if (const auto http = platform::http::asHttpError(error)) return http->localizedDescription();
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

platform::rx::Single<PostOutcome> postRequest(std::shared_ptr<platform::http::HttpClient> client,
                                              platform::http::HttpRequest request,
                                              std::shared_ptr<platform::rx::DispatchQueue> networkingQueue) {
  using namespace platform;
  request.method = http::Method::post;
  request.timeout = std::chrono::seconds(30);
  request.minStatus = 200;
  request.maxStatus = 299;
  return rx::Single<PostOutcome>::create([client = std::move(client), request = std::move(request),
                                          networkingQueue = std::move(networkingQueue)](
                                             rx::SingleObserver<PostOutcome> observer) {
    client->start(request, [observer, networkingQueue](std::optional<http::HttpResponse> response,
                                                       std::exception_ptr error) {
      networkingQueue->async([observer, response = std::move(response), error] {
        observer.onSuccess(PostOutcome{response, error});
      });
    });
    return rx::Disposable();
  });
}

std::string joinUrl(std::string base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

}  // namespace tavrine
