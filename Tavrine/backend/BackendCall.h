#pragma once
// What every request to the maker's backend shares: the signed-in user's ID
// token as "Authorization: Bearer", the host of the build configuration's
// endpoint group ("backendHost"), a 30-second time-out, 200 to 299 as
// success, and the answer handed over on the networking queue. Refused
// before anything is sent: no token (missingIdToken with an empty text), an
// unknown build configuration in release builds, no host set up (both
// unexpectedError). Values, safe to copy between threads; calls may overlap.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/users/IdTokenSource.h"
#include "platform/http/HttpRequest.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

#ifdef NDEBUG
inline constexpr bool kUnknownBuildConfigIsError = true;
#else
inline constexpr bool kUnknownBuildConfigIsError = false;
#endif

struct BackendCall {
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue;
  platform::rx::SchedulerPtr networkScheduler;
  IdTokenSource idToken;
  BuildConfig buildConfig = BuildConfig::current();
  bool unknownBuildConfigIsError = kUnknownBuildConfigIsError;
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

// How an exchange ended: a response with an accepted status, or the error
// (an HttpError keeps a refused response with its body).
struct BackendAnswer {
  std::optional<platform::http::HttpResponse> response;
  std::exception_ptr error;
};

// Sends `method` to the host followed by `path` with the bearer token and
// then `headers`, once subscribed. Fails only for the refusals above; every
// exchange ends as a BackendAnswer, delivered on the networking queue.
// Disposing does not abort a request already sent.
platform::rx::Single<BackendAnswer> sendToBackend(const BackendCall& call, platform::http::Method method,
                                                  std::string path, platform::http::Headers headers = {},
                                                  std::string body = {});

// The backend error's text ("<number>: <message>.\n<code>") when the answer
// carries one, else nothing.
std::optional<std::string> backendErrorText(const BackendAnswer& answer);
// The status of a refused response, 0 without one.
int refusedStatus(const BackendAnswer& answer);
// The HTTP client's description of the failure.
std::string failureDescription(const BackendAnswer& answer);

// A text as one URL path segment: everything but letters, digits and "-._~"
// percent-encoded.
std::string percentEncodedPathSegment(const std::string& text);

}  // namespace tavrine
