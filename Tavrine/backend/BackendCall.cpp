/*
 * Turns a BackendCall into one HTTP exchange and reads what went wrong in a failed one.
 * sendToBackend gets the token, makes its checks on the network scheduler and starts the client,
 * whose result comes back as a BackendAnswer value whether it is good or bad. Callers must
 * therefore look at the answer's error as well as at the stream's. The functions that read a
 * refusal share refusedResponse, which takes the response out of the HttpError.
 */
#include "Tavrine/backend/BackendCall.h"

#include "Tavrine/shared/BackendErrorResponse.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/RxError.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace http = platform::http;
namespace rx = platform::rx;

rx::Single<BackendAnswer> sendToBackend(const BackendCall& call, http::Method method, std::string path,
                                        http::Headers headers, std::string body) {
  // The lambda keeps its own copies of the call and the request parts, so they outlive the
  // caller's arguments.
  return call.idToken()
      .observeOn(call.networkScheduler)
      .flatMap([call, method, path = std::move(path), headers = std::move(headers),
                body = std::move(body)](const std::optional<std::string>& token) -> rx::Single<BackendAnswer> {
        if (!token || token->empty()) {
          return rx::Single<BackendAnswer>::error(std::make_exception_ptr(TavrineError::missingIdToken("")));
        }
        if (call.buildConfig == BuildConfig::unknown && call.unknownBuildConfigIsError) {
          return rx::Single<BackendAnswer>::error(std::make_exception_ptr(
              TavrineError::unexpectedError("This build of the program does not name its configuration.")));
        }
        auto host = call.buildConfig.setting("backendHost");
        if (!host || host->empty()) {
          return rx::Single<BackendAnswer>::error(std::make_exception_ptr(
              TavrineError::unexpectedError("The backend address is not set up on this computer.")));
        }
        while (!host->empty() && host->back() == '/') host->pop_back();
        http::HttpRequest request;
        request.method = method;
        // Trailing slashes are already gone from the host, so the path must bring its own:
        // "host//" and "/v1" give "host/v1".
        request.url = *host + path;
        request.headers = {{"Authorization", "Bearer " + *token}};
        request.headers.insert(request.headers.end(), headers.begin(), headers.end());
        request.body = body;
        request.timeout = call.timeout;
        auto client = call.httpClient;
        auto queue = call.networkingQueue;
        return rx::Single<BackendAnswer>::create([client, queue, request](rx::SingleObserver<BackendAnswer> observer) {
          client->start(request, [observer, queue](std::optional<http::HttpResponse> response, std::exception_ptr error) {
            // Failure also goes through onSuccess, with the error inside the answer; the hop to
            // the queue frees the client's callback thread.
            queue->async([observer, response = std::move(response), error] { observer.onSuccess({response, error}); });
          });
          return rx::Disposable();
        });
      })
      .observeOn(call.networkScheduler);
}

namespace {

// Empty when there is no error, when the error is not an HttpError, or when the HttpError carries
// no response. An accepted response is not returned.
std::optional<http::HttpResponse> refusedResponse(const BackendAnswer& answer) {
  if (!answer.error) return std::nullopt;
  auto failure = http::asHttpError(answer.error);
  if (!failure) return std::nullopt;
  return failure->response();
}

}  // namespace

std::optional<std::string> backendErrorText(const BackendAnswer& answer) {
  auto response = refusedResponse(answer);
  if (!response || response->body.empty()) return std::nullopt;
  auto decoded = BackendErrorResponse::decode(response->body);
  if (!decoded) return std::nullopt;
  return decoded->description();
}

int refusedStatus(const BackendAnswer& answer) {
  auto response = refusedResponse(answer);
  return response ? response->status : 0;
}

std::string failureDescription(const BackendAnswer& answer) {
  // The order matters: without an error the text is empty, an HttpError describes itself, and
  // other errors fall back to the general message.
  if (!answer.error) return {};
  if (auto failure = http::asHttpError(answer.error)) return failure->localizedDescription();
  return rx::errorMessage(answer.error);
}

std::string percentEncodedPathSegment(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned, since a negative value would index outside kHex. "/" is 0x2F,
  // so it gives digits 2 and 15, "%2F"; a two-byte UTF-8 letter becomes two such groups.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace tavrine
