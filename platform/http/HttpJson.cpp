/*
 * Writes JSON into a request and reads it from a response.
 */
#include "platform/http/HttpJson.h"
#include "platform/json/ParseJson.h"

namespace platform::http {

void setJsonBody(HttpRequest& request, const nlohmann::json& body) {
  // dump() throws on strings that are not valid UTF-8, before the request is changed.
  request.body = body.dump();
  request.setHeader("Content-Type", "application/json");
}

std::optional<nlohmann::json> jsonBody(const HttpResponse& response) {
  auto parsed = platform::parseJsonOrDiscarded(response.body);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace platform::http
