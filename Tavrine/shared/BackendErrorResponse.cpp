/*
 * Reads and writes the backend's error body and turns it into a sentence for people, falling back
 * to the HTTP description when the body is something else.
 */
#include "Tavrine/shared/BackendErrorResponse.h"

#include <nlohmann/json.hpp>

#include "platform/strings/Strings.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

std::optional<BackendErrorResponse> BackendErrorResponse::decode(std::string_view body) {
  const auto json = platform::parseJsonOrDiscarded(body);
  // Also turns away text that did not parse, as a discarded value is not an object.
  if (!json.is_object()) return std::nullopt;
  const auto number = json.find("errorNumber");
  const auto code = json.find("errorCode");
  const auto message = json.find("errorMessage");
  if (number == json.end() || code == json.end() || message == json.end()) return std::nullopt;
  // The types must match exactly: a number such as 12.5 or "12" in quotes makes the whole body
  // unrecognised.
  if (!number->is_number_integer() || !code->is_string() || !message->is_string()) return std::nullopt;
  return BackendErrorResponse{number->get<std::int64_t>(), code->get<std::string>(), message->get<std::string>()};
}

std::string BackendErrorResponse::encode() const {
  // The ordered type writes the keys in the order they are set here.
  nlohmann::ordered_json json;
  json["errorNumber"] = errorNumber;
  json["errorCode"] = errorCode;
  json["errorMessage"] = errorMessage;
  return json.dump();
}

std::string BackendErrorResponse::description() const {
  // The number and the code are for programs; people read the message, or a
  // general one when the backend gave none.
  auto message = errorMessage;
  const auto end = message.find_last_not_of(" \t\r\n");
  // A message of blanks only is emptied here. Otherwise "  Not found \n" becomes "Not found" and
  // leaves as "Not found."
  message.erase(end == std::string::npos ? 0 : end + 1);
  message.erase(0, message.find_first_not_of(" \t\r\n"));
  if (message.empty()) return platform::strings::localized("backend_error_without_message");
  const char last = message.back();
  if (last != '.' && last != '!' && last != '?') message += '.';
  return message;
}

std::string backendFailureText(std::string_view httpDescription, const std::optional<std::string>& body) {
  if (body) {
    if (auto response = BackendErrorResponse::decode(*body)) return response->description();
  }
  return std::string(httpDescription);
}

}  // namespace tavrine
