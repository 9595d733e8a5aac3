#pragma once
// A task notice and an invitation as the program hands them to a service:
// the words it would write, and the records they are about. A service that
// writes the message from the records themselves (a team server's backend)
// reads the ids alone, so that nobody's program chooses the recipient.

#include <string>

#include "Tavrine/shared/coded/CommunicationLanguage.h"

namespace tavrine {

struct TaskNotice {
  std::string taskId;
  std::string assigneeUserId;  // the recipient's user record
  std::string to, receiverName, senderFullName, senderEmail, receiverFirstName, organizationName,
      taskCompletionDateString, projectName, taskName;
  CommunicationLanguage language = CommunicationLanguage::english;
};

struct InvitationNotice {
  std::string membershipId;  // the invitee's membership, carrying the invitation
  std::string to, senderName, senderOrganizationName, receiverName;
  bool inviteeHasAccount = false;
  CommunicationLanguage language = CommunicationLanguage::english;
};

}  // namespace tavrine
