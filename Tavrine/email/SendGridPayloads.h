#pragma once
// The JSON records of one request to the e-mail service's mail-send interface
// and of its error answer, with the readable summary of an error answer.
// Values; pure and safe from any thread. nlohmann-json stays in the .cpp.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

struct SendGridEmailAddressPayload {
  std::string email;
  std::string name;  // never optional: "" where a mailbox has no display name
  friend bool operator==(const SendGridEmailAddressPayload&, const SendGridEmailAddressPayload&) = default;
};

struct SendGridPersonalizationsPayload {
  std::vector<SendGridEmailAddressPayload> to;
  // Absent writes no member; present but empty writes [].
  std::optional<std::vector<SendGridEmailAddressPayload>> cc;
  std::optional<std::vector<SendGridEmailAddressPayload>> bcc;
  std::map<std::string, std::string> dynamicTemplateData;
  friend bool operator==(const SendGridPersonalizationsPayload&, const SendGridPersonalizationsPayload&) = default;
};

struct SendGridEmailPayload {
  std::vector<SendGridPersonalizationsPayload> personalizations;
  SendGridEmailAddressPayload from;
  SendGridEmailAddressPayload replyTo;
  std::string subject;
  std::string templateId;
  friend bool operator==(const SendGridEmailPayload&, const SendGridEmailPayload&) = default;
};

struct SendGridError {
  std::string message;
  std::string field;
  std::string help;
  // "message: ...", "field: ...", "help: ..." on three lines.
  std::string summary() const;
  friend bool operator==(const SendGridError&, const SendGridError&) = default;
};

struct SendGridErrorResponse {
  std::vector<SendGridError> errors;
  std::optional<std::string> id;
  // The "error id: " line when there is an id, then each error's summary,
  // parts separated by an empty line.
  std::string summary() const;
  friend bool operator==(const SendGridErrorResponse&, const SendGridErrorResponse&) = default;
};

// Compact JSON text of the request body.
std::string encodeJson(const SendGridEmailPayload& payload);
// Throws DecodingError when `json` is not an error answer: a required member
// missing, null or of another type, or no JSON at all.
SendGridErrorResponse decodeSendGridErrorResponse(std::string_view json);

}  // namespace tavrine
