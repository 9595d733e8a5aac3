#pragma once
// SmsService through the SMS service's REST interface: one form POST per
// message to "<smsServiceHost>/2010-04-01/Accounts/<account id>/Messages.json"
// with basic authorisation; a messaging service of the account picks the
// sending number. The request is built on the network scheduler; the answer is
// handled and delivered on the networking queue. Writes no log entries; holds
// no mutable state; the settings are fixed at construction and never logged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/email/MessagingSettings.h"
#include "Tavrine/email/SmsService.h"

namespace platform::http {
class HttpClient;
}

namespace tavrine {

class TwilioApi {
 public:
  TwilioApi() = delete;
  // "/2010-04-01/Accounts/<accountId>/Messages.json"
  static std::string messagesPath(std::string_view accountId);
};

// The SMS service's error answer; only its decoding is used.
struct TwilioErrorPayload {
  int code = 0;
  std::string message;
  std::optional<std::string> more_info;
  int status = 0;
  friend bool operator==(const TwilioErrorPayload&, const TwilioErrorPayload&) = default;

  // Throws DecodingError when "code", "message" or "status" is missing, null
  // or of another type, or the text is no JSON object.
  static TwilioErrorPayload decode(std::string_view json);
};

class SmsServiceImpl final : public SmsService {
 public:
  // The service's code for a recipient number it cannot send to.
  static constexpr int invalidRecipientCode = 21211;

  SmsServiceImpl(std::shared_ptr<platform::rx::DispatchQueue> networkingQueue,
                 std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                 std::shared_ptr<platform::http::HttpClient> httpClient, SmsSettings settings);

  platform::rx::Single<Result<bool>> sendInviteSms(std::string to, std::string senderName,
                                                   std::string senderOrganizationName, std::string receiverName,
                                                   bool inviteeHasAccount) const override;

  // How the person was invited: what they sign up with.
  enum class InvitedBy { phone, email };
  // The invitation's text with its placeholders filled in one pass: text that a
  // name brings in is never searched for placeholders again. It names the
  // download address only when there is one.
  static std::string messageText(std::string_view websiteAddress, std::string_view senderName,
                                 std::string_view senderOrganizationName, std::string_view receiverName,
                                 bool inviteeHasAccount, InvitedBy invitedBy = InvitedBy::phone);

 private:
  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue_;
  std::shared_ptr<platform::rx::Scheduler> networkScheduler_;
  std::shared_ptr<platform::http::HttpClient> httpClient_;
  SmsSettings settings_;
};

}  // namespace tavrine
