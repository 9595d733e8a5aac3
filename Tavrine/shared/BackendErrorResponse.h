#pragma once
// The backend's JSON error body, and how a backend failure becomes the text
// that the client's TavrineError carries.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

struct BackendErrorResponse {
  std::int64_t errorNumber = 0;
  std::string errorCode;
  std::string errorMessage;

  // All three keys required; other keys ignored. Nothing for any other body.
  static std::optional<BackendErrorResponse> decode(std::string_view body);
  std::string encode() const;
  // The message as a sentence, for people: neither the number nor the code,
  // which mean nothing to them. A blank message gives a general text.
  std::string description() const;

  friend bool operator==(const BackendErrorResponse&, const BackendErrorResponse&) = default;
};

// The failure text: the body's description when it decodes, else the HTTP
// client's own description.
std::string backendFailureText(std::string_view httpDescription, const std::optional<std::string>& body);

}  // namespace tavrine

template <>
struct std::hash<tavrine::BackendErrorResponse> {
  std::size_t operator()(const tavrine::BackendErrorResponse& r) const {
    std::size_t h = std::hash<std::int64_t>()(r.errorNumber);
    h = h * 1000003u ^ std::hash<std::string>()(r.errorCode);
    return h * 1000003u ^ std::hash<std::string>()(r.errorMessage);
  }
};
