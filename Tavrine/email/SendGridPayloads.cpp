#include "Tavrine/email/SendGridPayloads.h"

#include <nlohmann/json.hpp>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/coded/SendGridEmailPayloadCodingKeys.h"
#include "Tavrine/shared/coded/SendGridPersonalizationsPayloadCodingKeys.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace {

using json = nlohmann::json;

// Appends `part`, with `separator` first when the text so far is not blank.
void appendPart(std::string& text, std::string_view separator, std::string_view part) {
  if (!isBlank(text)) text += separator;
  text += part;
}

json mailbox(const SendGridEmailAddressPayload& address) {
  return json{{"email", address.email}, {"name", address.name}};
}

json mailboxes(const std::vector<SendGridEmailAddressPayload>& addresses) {
  json list = json::array();
  for (const auto& address : addresses) list.push_back(mailbox(address));
  return list;
}

json personalization(const SendGridPersonalizationsPayload& p) {
  using Key = SendGridPersonalizationsPayloadCodingKeys;
  json object = json::object();
  object[std::string(stringValue(Key::to))] = mailboxes(p.to);
  if (p.cc) object[std::string(stringValue(Key::cc))] = mailboxes(*p.cc);
  if (p.bcc) object[std::string(stringValue(Key::bcc))] = mailboxes(*p.bcc);
  json data = json::object();
  for (const auto& [key, value] : p.dynamicTemplateData) data[key] = value;
  object[std::string(stringValue(Key::dynamicTemplateData))] = std::move(data);
  return object;
}

}  // namespace

std::string SendGridError::summary() const {
  std::string text = "message: " + message;
  appendPart(text, "\n", "field: " + field);
  appendPart(text, "\n", "help: " + help);
  return text;
}

std::string SendGridErrorResponse::summary() const {
  std::string text;
  if (id) text += "error id: " + *id;
  for (const auto& error : errors) appendPart(text, "\n\n", error.summary());
  return text;
}

std::string encodeJson(const SendGridEmailPayload& payload) {
  using Key = SendGridEmailPayloadCodingKeys;
  json list = json::array();
  for (const auto& p : payload.personalizations) list.push_back(personalization(p));
  json body = json::object();
  body[std::string(stringValue(Key::personalizations))] = std::move(list);
  body[std::string(stringValue(Key::from))] = mailbox(payload.from);
  body[std::string(stringValue(Key::replyTo))] = mailbox(payload.replyTo);
  body[std::string(stringValue(Key::subject))] = payload.subject;
  body[std::string(stringValue(Key::templateId))] = payload.templateId;
  return body.dump();
}

SendGridErrorResponse decodeSendGridErrorResponse(std::string_view text) {
  using namespace strict_json;
  const json object = platform::parseJsonOrDiscarded(text);
  if (object.is_discarded()) throw DecodingError(DecodingError::Kind::dataCorrupted, "the answer is not JSON");
  SendGridErrorResponse response;
  for (const json& element : requiredArray(object, "errors")) {
    response.errors.push_back({requiredAs<std::string>(element, "message"), requiredAs<std::string>(element, "field"),
                               requiredAs<std::string>(element, "help")});
  }
  response.id = optionalAs<std::string>(object, "id");
  return response;
}

}  // namespace tavrine
