#pragma once
// What the e-mail and SMS services share: one POST through the HTTP client
// with their time-out, delivered on the networking queue, and the texts of a
// failed exchange. Internal to this folder.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/HttpRequest.h"
#include "platform/rx/Fwd.h"

namespace platform::http {
class HttpClient;
}

namespace tavrine {

// How one exchange ended: a response with a status of 200 to 299, or the
// client's error (an HttpError, which keeps a rejected response).
struct PostOutcome {
  std::optional<platform::http::HttpResponse> response;
  std::exception_ptr error;

  bool accepted() const { return response.has_value(); }
  // The body of a rejected answer; nothing when there is none or it is empty.
  std::optional<std::string> errorBody() const;
  // The client's own description of the failure.
  std::string errorDescription() const;
};

// POSTs `request` (its time-out set to 30 seconds) when subscribed and
// delivers how it ended on `networkingQueue`. Never fails; disposing does not
// withdraw a request already started.
platform::rx::Single<PostOutcome> postRequest(std::shared_ptr<platform::http::HttpClient> client,
                                              platform::http::HttpRequest request,
                                              std::shared_ptr<platform::rx::DispatchQueue> networkingQueue);

// `base` without trailing slashes, followed by `path`.
std::string joinUrl(std::string base, std::string_view path);

}  // namespace tavrine
