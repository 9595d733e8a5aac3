#pragma once
// JSON bodies. Include only where JSON is built or read: it pulls in nlohmann-json.

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/http/HttpRequest.h"

namespace platform::http {

// Sets the body to the compact JSON text and "Content-Type: application/json".
void setJsonBody(HttpRequest& request, const nlohmann::json& body);

// The parsed body, or nullopt when it is not JSON.
std::optional<nlohmann::json> jsonBody(const HttpResponse& response);

}  // namespace platform::http
