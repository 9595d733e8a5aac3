#pragma once
// EmailService through the e-mail service's mail-send interface with dynamic
// templates: one JSON POST per mail to "<emailServiceHost>/v3/mail/send" with
// the API key as bearer token. Requests are built on the network scheduler;
// answers are handled, logged and delivered on the networking queue. Holds no
// mutable state; the settings are fixed at construction and never logged.

#include <memory>

#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/MessagingSettings.h"
#include "Tavrine/email/SendGridPayloads.h"

namespace platform::http {
class HttpClient;
}

namespace tavrine {

class TavrineLogger;

class SendGridApi {
 public:
  SendGridApi() = delete;
  static constexpr const char* mailSendPath = "/v3/mail/send";
};

class EmailServiceImpl final : public EmailService {
 public:
  EmailServiceImpl(std::shared_ptr<platform::rx::DispatchQueue> networkingQueue,
                   std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                   std::shared_ptr<const TavrineLogger> tavrineLogger,
                   std::shared_ptr<platform::http::HttpClient> httpClient, EmailSettings settings);

  platform::rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string to, std::string receiverName,
                                                          std::string senderFullName, std::string senderEmail,
                                                          std::string receiverFirstName, std::string organizationName,
                                                          std::string taskCompletionDateString,
                                                          std::string projectName, std::string taskName,
                                                          CommunicationLanguage language) const override;

  platform::rx::Single<Result<bool>> sendInviteEmail(std::string to, std::string senderName,
                                                     std::string senderOrganizationName, std::string receiverName,
                                                     bool inviteeHasAccount,
                                                     CommunicationLanguage language) const override;

  platform::rx::Single<bool> sendOrderConfirmation(std::string to, std::string receiverName, std::string ccEmail,
                                                   std::string orderId, std::string orderDate, std::string orderedBy,
                                                   std::string orderAmount, std::string paymentMethod,
                                                   CommunicationLanguage language) const override;

  // The year of the current date in the user's calendar, as decimal digits.
  static std::string copyrightYear();

 private:
  struct Notice;
  platform::rx::Single<bool> sendNotice(Notice notice) const;

  std::string senderEmailAdress_;
  std::string adminEmailAddress_;
  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue_;
  std::shared_ptr<platform::rx::Scheduler> networkScheduler_;
  std::shared_ptr<const TavrineLogger> tavrineLogger_;
  std::shared_ptr<platform::http::HttpClient> httpClient_;
  EmailSettings settings_;
};

}  // namespace tavrine
