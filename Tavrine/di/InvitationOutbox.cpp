/*
 * Stands in for sending invitations by writing them as messages to an outbox folder. The email and
 * SMS services both compose their text with SmsServiceImpl::messageText and pass it to keep(),
 * which stamps and stores it when the returned Single is subscribed to. Other emails go through to
 * the wrapped email service unchanged. Both services hold only their own copies of the folder and
 * website address.
 */
#include "Tavrine/di/InvitationOutbox.h"

#include <chrono>

#include "Tavrine/modules/email/SmsServiceImpl.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/rx/Single.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// Kept, or a failure the invitation's sender reports like a failed send.
Result<bool> keep(const std::filesystem::path& folder, const std::string& to, std::string text, TavrineError failure) {
  platform::identity::OutboxMessage message;
  message.kind = platform::identity::OutboxMessage::Kind::invitation;
  message.recipient = to;
  message.text = std::move(text);
  // Milliseconds since the system clock's epoch, so the stamp follows the wall clock and can step
  // back if that is adjusted.
  message.createdAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // Whatever the outbox throws becomes the failure the caller prepared, so no exception leaves
  // through the Single. The caller supplies it because email and SMS report different errors.
  try {
    platform::identity::FolderMessageOutbox(folder).send(message);
    return Result<bool>::success(true);
  } catch (...) {
    return Result<bool>::failure(std::move(failure));
  }
}

}  // namespace

// The wrapped service must be present for the task and order emails, which call it without a
// check; invitations never touch it.
OutboxEmailService::OutboxEmailService(std::shared_ptr<EmailService> service, std::filesystem::path outboxFolder,
                                       std::string websiteAddress)
    : service_(std::move(service)), folder_(std::move(outboxFolder)), website_(std::move(websiteAddress)) {}

rx::Single<bool> OutboxEmailService::sendTaskHasBeenAssignedToYou(
    std::string to, std::string receiverName, std::string senderFullName, std::string senderEmail,
    std::string receiverFirstName, std::string organizationName, std::string taskCompletionDateString,
    std::string projectName, std::string taskName, CommunicationLanguage language) const {
  return service_->sendTaskHasBeenAssignedToYou(std::move(to), std::move(receiverName), std::move(senderFullName),
                                                std::move(senderEmail), std::move(receiverFirstName),
                                                std::move(organizationName), std::move(taskCompletionDateString),
                                                std::move(projectName), std::move(taskName), language);
}

// The language is ignored: messageText takes none, so the invitation reads the same whichever one
// is asked for.
rx::Single<Result<bool>> OutboxEmailService::sendInviteEmail(std::string to, std::string senderName,
                                                             std::string senderOrganizationName,
                                                             std::string receiverName, bool inviteeHasAccount,
                                                             CommunicationLanguage) const {
  auto folder = folder_;
  auto text = SmsServiceImpl::messageText(website_, senderName, senderOrganizationName, receiverName, inviteeHasAccount);
  // Nothing is written until someone subscribes, and each subscription writes a message again. The
  // closure captures copies instead of this, so it stays valid if the service is destroyed first.
  return rx::Single<Result<bool>>::deferred([folder, to, text] {
    // A failed write arrives as an ordinary value holding a failure, not as an error of the
    // stream, so subscribers must look inside the Result.
    return rx::Single<Result<bool>>::just(
        keep(folder, to, text, TavrineError::errorWhileSendingInviteEmail("the outbox folder could not be written")));
  });
}

rx::Single<bool> OutboxEmailService::sendOrderConfirmation(std::string to, std::string receiverName,
                                                           std::string ccEmail, std::string orderId,
                                                           std::string orderDate, std::string orderedBy,
                                                           std::string orderAmount, std::string paymentMethod,
                                                           CommunicationLanguage language) const {
  return service_->sendOrderConfirmation(std::move(to), std::move(receiverName), std::move(ccEmail), std::move(orderId),
                                         std::move(orderDate), std::move(orderedBy), std::move(orderAmount),
                                         std::move(paymentMethod), language);
}

OutboxSmsService::OutboxSmsService(std::filesystem::path outboxFolder, std::string websiteAddress)
    : folder_(std::move(outboxFolder)), website_(std::move(websiteAddress)) {}

// Takes the same path as the email invitation, with the phone number as recipient. The stored
// message has the same invitation kind, so only the recipient tells the two channels apart.
rx::Single<Result<bool>> OutboxSmsService::sendInviteSms(std::string to, std::string senderName,
                                                         std::string senderOrganizationName, std::string receiverName,
                                                         bool inviteeHasAccount) const {
  auto folder = folder_;
  auto text = SmsServiceImpl::messageText(website_, senderName, senderOrganizationName, receiverName, inviteeHasAccount);
  // The text is already composed by now; only the write and its time stamp wait for the
  // subscription.
  return rx::Single<Result<bool>>::deferred([folder, to, text] {
    return rx::Single<Result<bool>>::just(
        keep(folder, to, text, TavrineError::errorWhileSendingInviteSms("the outbox folder could not be written")));
  });
}

}  // namespace tavrine
