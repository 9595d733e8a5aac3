#include "platform/http/HttpJson.h"

namespace platform::http {

void setJsonBody(HttpRequest& request, const nlohmann::json& body) {
  request.body = body.dump();
  request.setHeader("Content-Type", "application/json");
}

std::optional<nlohmann::json> jsonBody(const HttpResponse& response) {
  auto parsed = nlohmann::json::parse(response.body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace platform::http
