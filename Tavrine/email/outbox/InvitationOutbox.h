#pragma once
// The invitations (and, without their template, the task notices) of a
// machine without an e-mail or text-message service set up: each is kept as a
// message of the outbox folder, beside the identity service's own, instead of
// failing. The other mails go to the service as given. Safe for concurrent use.

#include <filesystem>
#include <memory>
#include <string>

#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"

namespace tavrine {

class OutboxEmailService final : public EmailService {
 public:
  // What no mail service is set up for: the invitations, the task notices.
  OutboxEmailService(std::shared_ptr<EmailService> service, std::filesystem::path outboxFolder,
                     std::string websiteAddress, bool keepInvitations = true, bool keepTaskNotices = false);
  platform::rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string to, std::string receiverName,
                                                          std::string senderFullName, std::string senderEmail,
                                                          std::string receiverFirstName, std::string organizationName,
                                                          std::string taskCompletionDateString, std::string projectName,
                                                          std::string taskName,
                                                          CommunicationLanguage language) const override;
  platform::rx::Single<Result<bool>> sendInviteEmail(std::string to, std::string senderName,
                                                     std::string senderOrganizationName, std::string receiverName,
                                                     bool inviteeHasAccount,
                                                     CommunicationLanguage language) const override;
  platform::rx::Single<bool> sendOrderConfirmation(std::string to, std::string receiverName, std::string ccEmail,
                                                   std::string orderId, std::string orderDate, std::string orderedBy,
                                                   std::string orderAmount, std::string paymentMethod,
                                                   CommunicationLanguage language) const override;
  bool keepsTaskNoticesInOutbox() const override { return keepTaskNotices_; }

  // The notice's text as its reader gets it.
  static std::string taskNoticeText(const std::string& receiverFirstName, const std::string& senderFullName,
                                    const std::string& organizationName, const std::string& projectName,
                                    const std::string& taskName, const std::string& dueDate);

 private:
  const std::shared_ptr<EmailService> service_;
  const std::filesystem::path folder_;
  const std::string website_;
  const bool keepInvitations_;
  const bool keepTaskNotices_;
};

class OutboxSmsService final : public SmsService {
 public:
  OutboxSmsService(std::filesystem::path outboxFolder, std::string websiteAddress);
  platform::rx::Single<Result<bool>> sendInviteSms(std::string to, std::string senderName,
                                                   std::string senderOrganizationName, std::string receiverName,
                                                   bool inviteeHasAccount) const override;

 private:
  const std::filesystem::path folder_;
  const std::string website_;
};

}  // namespace tavrine
