#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "platform/rx/Single.h"

namespace tavrine {

platform::rx::Single<bool> EmailService::sendTaskNotice(const TaskNotice& n) const {
  return sendTaskHasBeenAssignedToYou(n.to, n.receiverName, n.senderFullName, n.senderEmail, n.receiverFirstName,
                                      n.organizationName, n.taskCompletionDateString, n.projectName, n.taskName,
                                      n.language);
}

platform::rx::Single<Result<bool>> EmailService::sendInvitation(const InvitationNotice& n) const {
  return sendInviteEmail(n.to, n.senderName, n.senderOrganizationName, n.receiverName, n.inviteeHasAccount, n.language);
}

platform::rx::Single<Result<bool>> SmsService::sendInvitation(const InvitationNotice& n) const {
  return sendInviteSms(n.to, n.senderName, n.senderOrganizationName, n.receiverName, n.inviteeHasAccount);
}

}  // namespace tavrine
