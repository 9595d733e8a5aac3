#include "Tavrine/email/SmsServiceImpl.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "Tavrine/email/ServicePost.h"
#include "Tavrine/shared/StrictJson.h"
#include "platform/crypto/Crypto.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace {

// application/x-www-form-urlencoded: every byte but the unreserved ones as %XX.
std::string formEncode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 0x0F];
    }
  }
  return out;
}

std::string formBody(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += formEncode(name) + "=" + formEncode(value);
  }
  return body;
}

int requiredInteger(const nlohmann::json& object, std::string_view key) {
  const auto& value = strict_json::required(object, key);
  if (!value.is_number_integer()) {
    throw DecodingError(DecodingError::Kind::typeMismatch, "wrong type at " + std::string(key));
  }
  return value.get<int>();
}

}  // namespace

std::string TwilioApi::messagesPath(std::string_view accountId) {
  return "/2010-04-01/Accounts/" + std::string(accountId) + "/Messages.json";
}

TwilioErrorPayload TwilioErrorPayload::decode(std::string_view text) {
  const auto object = platform::parseJsonOrDiscarded(text);
  if (object.is_discarded()) throw DecodingError(DecodingError::Kind::dataCorrupted, "the answer is not JSON");
  return TwilioErrorPayload{requiredInteger(object, "code"), strict_json::requiredAs<std::string>(object, "message"),
                            strict_json::optionalAs<std::string>(object, "more_info"),
                            requiredInteger(object, "status")};
}

SmsServiceImpl::SmsServiceImpl(std::shared_ptr<platform::rx::DispatchQueue> networkingQueue,
                               std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                               std::shared_ptr<platform::http::HttpClient> httpClient, SmsSettings settings)
    : networkingQueue_(std::move(networkingQueue)),
      networkScheduler_(std::move(networkScheduler)),
      httpClient_(std::move(httpClient)),
      settings_(std::move(settings)) {}

std::string SmsServiceImpl::messageText(std::string_view websiteAddress, std::string_view senderName,
                                        std::string_view senderOrganizationName, std::string_view receiverName,
                                        bool inviteeHasAccount, InvitedBy invitedBy) {
  // A name left empty leaves out its words, never a gap.
  std::string text = receiverName.empty() ? "Hi!\n" : "Hi {{receiver_name}}!\n";
  if (!senderName.empty() && !senderOrganizationName.empty())
    text += "{{sender_name}} from {{organization_name}}";
  else if (!senderName.empty())
    text += "{{sender_name}}";
  else if (!senderOrganizationName.empty())
    text += "{{organization_name}}";
  else
    text += "A colleague";
  if (inviteeHasAccount) {
    text +=
        " has invited you to join their organization in Tavrine. Next time you start Tavrine, follow the prompts on "
        "the screen to accept or decline this invitation.";
  } else {
    text += " has invited you to Tavrine. To get started, sign up in Tavrine ";
    text += invitedBy == InvitedBy::email ? "with this e-mail address." : "with this phone number.";
  }
  if (!websiteAddress.empty()) {
    text += " You can download Tavrine from our website: ";
    text += websiteAddress;
  }
  const std::array<std::pair<std::string_view, std::string_view>, 3> placeholders{{
      {"{{receiver_name}}", receiverName},
      {"{{sender_name}}", senderName},
      {"{{organization_name}}", senderOrganizationName},
  }};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [placeholder, value] : placeholders) {
      if (std::string_view(text).substr(i, placeholder.size()) == placeholder) {
        out += value;
        i += placeholder.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

platform::rx::Single<Result<bool>> SmsServiceImpl::sendInviteSms(std::string to, std::string senderName,
                                                                 std::string senderOrganizationName,
                                                                 std::string receiverName,
                                                                 bool inviteeHasAccount) const {
  using platform::rx::Single;
  const auto missing = settings_.missing();
  auto client = httpClient_;
  auto queue = networkingQueue_;
  auto s = settings_;
  return Single<Result<bool>>::deferred([=] {
           if (!missing.empty()) {
             return Single<Result<bool>>::just(
                 Result<bool>::failure(TavrineError::errorWhileSendingInviteSms(notSetUpText("Text messaging", missing))));
           }
           platform::http::HttpRequest request;
           request.url = joinUrl(s.baseAddress, TwilioApi::messagesPath(s.accountId));
           request.headers = {
               {"Authorization", "Basic " + platform::crypto::base64Encode(s.accountId + ":" + s.authToken)},
               {"Content-Type", "application/x-www-form-urlencoded"}};
           const auto body =
               messageText(s.websiteAddress, senderName, senderOrganizationName, receiverName, inviteeHasAccount);
           request.body = formBody({{"To", to}, {"MessagingServiceSid", s.messagingServiceId}, {"Body", body}});
           return postRequest(client, std::move(request), queue).map([to](const PostOutcome& outcome) {
             if (outcome.accepted()) return Result<bool>::success(true);
             const auto errorBody = outcome.errorBody();
             if (!errorBody) {
               return Result<bool>::failure(TavrineError::errorWhileSendingInviteSms(outcome.errorDescription()));
             }
             try {
               const auto answer = TwilioErrorPayload::decode(*errorBody);
               const std::string description =
                   answer.code == invalidRecipientCode
                       ? platform::strings::localizedFormat("invalid_phone_number", {to})
                       : std::string();
               return Result<bool>::failure(TavrineError::errorWhileSendingInviteSms(description));
             } catch (const std::exception& decoding) {
               // The caller's result carries only program errors: the
               // decoding error travels as the description.
               return Result<bool>::failure(TavrineError::errorWhileSendingInviteSms(decoding.what()));
             }
           });
         })
      .subscribeOn(networkScheduler_);
}

}  // namespace tavrine
