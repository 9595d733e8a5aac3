#pragma once
// The transactional e-mails the program sends itself: the notice of an
// assigned task, the invitation of a new member and the confirmation of a
// translation order. Each single does nothing until subscribed; each
// subscription sends one mail. None of them fails: the task notice and the
// order confirmation end with false on any failure (logged), the invitation
// with a failure result holding TavrineError::errorWhileSendingInviteEmail.
// Without its account settings a service says so in that failure instead of
// sending anything.
//
// Threads: any thread may call a service and subscribe, several at once: it
// holds no mutable state and takes no lock. A mail is built and sent on the
// network scheduler the service was made with, and its single ends there: a
// subscriber that touches widgets observes on the main scheduler first.

#include <string>

#include "Tavrine/email/Notices.h"
#include "Tavrine/shared/Result.h"
#include "Tavrine/shared/coded/CommunicationLanguage.h"
#include "platform/rx/Fwd.h"

namespace tavrine {

class EmailService {
 public:
  virtual ~EmailService() = default;

  virtual platform::rx::Single<bool> sendTaskHasBeenAssignedToYou(
      std::string to, std::string receiverName, std::string senderFullName, std::string senderEmail,
      std::string receiverFirstName, std::string organizationName, std::string taskCompletionDateString,
      std::string projectName, std::string taskName, CommunicationLanguage language) const = 0;

  // `inviteeHasAccount` chooses the template: false for somebody who has to
  // sign up first, true for a registered user who accepts in the program.
  virtual platform::rx::Single<Result<bool>> sendInviteEmail(std::string to, std::string senderName,
                                                             std::string senderOrganizationName,
                                                             std::string receiverName, bool inviteeHasAccount,
                                                             CommunicationLanguage language) const = 0;

  virtual platform::rx::Single<bool> sendOrderConfirmation(std::string to, std::string receiverName,
                                                           std::string ccEmail, std::string orderId,
                                                           std::string orderDate, std::string orderedBy,
                                                           std::string orderAmount, std::string paymentMethod,
                                                           CommunicationLanguage language) const = 0;

  // The program's calls: by default the texts go to the calls above.
  virtual platform::rx::Single<bool> sendTaskNotice(const TaskNotice& notice) const;
  virtual platform::rx::Single<Result<bool>> sendInvitation(const InvitationNotice& notice) const;

  // Whether task notices wait in an outbox instead of being mailed (no mail
  // service is set up for them); a notice kept there counts as sent. A
  // service that learns it from its answers tells what the last one said.
  virtual bool keepsTaskNoticesInOutbox() const { return false; }
};

}  // namespace tavrine
