#pragma once
// Which redirects the client follows. A request that carries a secret (a
// header other than the plain content-negotiation ones, credentials or a key
// in its address) or a body is never sent on: its answer comes back as it
// is. Others follow within http and https, never from https down to http.

#include <string>
#include <string_view>

#include "platform/http/HttpRequest.h"

namespace platform::http {

// Whether the request carries anything that must reach only the address it names.
bool carriesSecretOrBody(const HttpRequest& request);

// Whether the request, sent to `from`, may be sent again to `to` (absolute).
bool mayFollowRedirect(const HttpRequest& request, std::string_view from, std::string_view to);

}  // namespace platform::http
