#pragma once
// The invitation by text message, for an invitee with a phone number and no
// e-mail address. The single does nothing until subscribed, sends one message
// per subscription and never fails: its value is success (true) or a failure
// holding TavrineError::errorWhileSendingInviteSms. Without its account
// settings the service says so in that failure instead of sending anything.

#include <string>

#include "Tavrine/email/Notices.h"
#include "Tavrine/shared/Result.h"
#include "platform/rx/Fwd.h"

namespace tavrine {

class SmsService {
 public:
  virtual ~SmsService() = default;

  // `to` is sent as given. `inviteeHasAccount` chooses the text: false asks
  // the reader to download the program and sign up with the number, true to
  // accept the invitation at the next start.
  virtual platform::rx::Single<Result<bool>> sendInviteSms(std::string to, std::string senderName,
                                                           std::string senderOrganizationName,
                                                           std::string receiverName,
                                                           bool inviteeHasAccount) const = 0;

  // The program's call: by default the texts go to sendInviteSms.
  virtual platform::rx::Single<Result<bool>> sendInvitation(const InvitationNotice& notice) const;
};

}  // namespace tavrine
