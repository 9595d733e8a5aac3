/*
 * Writes invitations, and task notices when told to, into an outbox folder and hands the remaining
 * mails to a wrapped service. The text is composed when the method is called, but the write sits
 * in a deferred Single: nothing is written before a subscription, and a second subscription writes
 * a second message. Writes go through keep, which turns an exception from the outbox into a failed
 * Result, so callers handle it like a failed send. The lambdas hold copies and not the service, so
 * a Single may outlive the object that made it.
 */
#include "Tavrine/email/outbox/InvitationOutbox.h"

#include <chrono>

#include "Tavrine/email/SmsServiceImpl.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/rx/Single.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// Kept, or a failure the invitation's sender reports like a failed send.
Result<bool> keep(const std::filesystem::path& folder, const std::string& to, std::string text, TavrineError failure,
                  platform::identity::OutboxMessage::Kind kind = platform::identity::OutboxMessage::Kind::invitation) {
  platform::identity::OutboxMessage message;
  message.kind = kind;
  message.recipient = to;
  message.text = std::move(text);
  // Wall-clock milliseconds since the Unix epoch, which keep their meaning outside this process,
  // unlike a steady clock's. They are read when the write runs, so they give the time of the
  // subscription and not of the call.
  message.createdAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // Creating the outbox and sending through it are both inside the try, so trouble with the folder
  // and a failed write end alike.
  try {
    platform::identity::FolderMessageOutbox(folder).send(message);
    return Result<bool>::success(true);
  } catch (...) {
    // The exception's own text is dropped; the failure prepared by the caller is the only reason
    // that gets out.
    return Result<bool>::failure(std::move(failure));
  }
}

}  // namespace

// The wrapped service is needed even with both flags set, since order confirmations go to it
// regardless.
OutboxEmailService::OutboxEmailService(std::shared_ptr<EmailService> service, std::filesystem::path outboxFolder,
                                       std::string websiteAddress, bool keepInvitations, bool keepTaskNotices)
    : service_(std::move(service)),
      folder_(std::move(outboxFolder)),
      website_(std::move(websiteAddress)),
      keepInvitations_(keepInvitations),
      keepTaskNotices_(keepTaskNotices) {}

// Ann, Bo Ek, Acme, Site, Paint and May 3 give "Hi Ann!", a line break, then: Bo Ek has given you
// the task "Paint" in Site of Acme. It is due on May 3. Open Tavrine to see its keys.
std::string OutboxEmailService::taskNoticeText(const std::string& receiverFirstName, const std::string& senderFullName,
                                               const std::string& organizationName, const std::string& projectName,
                                               const std::string& taskName, const std::string& dueDate) {
  std::string text = receiverFirstName.empty() ? "Hi!\n" : "Hi " + receiverFirstName + "!\n";
  text += senderFullName.empty() ? std::string("You have") : senderFullName + " has";
  text += " given you the task \"" + taskName + "\"";
  // Project and organization each bring their own leading space and preposition, so either can be
  // missing without a gap: with no project the text reads: the task "Paint" of Acme.
  if (!projectName.empty()) text += " in " + projectName;
  if (!organizationName.empty()) text += " of " + organizationName;
  text += ".";
  // The date is put in as the caller formatted it; an empty one drops the whole sentence.
  if (!dueDate.empty()) text += " It is due on " + dueDate + ".";
  return text + " Open Tavrine to see its keys.";
}

rx::Single<bool> OutboxEmailService::sendTaskHasBeenAssignedToYou(
    std::string to, std::string receiverName, std::string senderFullName, std::string senderEmail,
    std::string receiverFirstName, std::string organizationName, std::string taskCompletionDateString,
    std::string projectName, std::string taskName, CommunicationLanguage language) const {
  if (keepTaskNotices_) {
    // A local copy, because naming folder_ in the lambda would capture `this` and tie the Single
    // to the service's lifetime.
    auto folder = folder_;
    auto text = taskNoticeText(receiverFirstName, senderFullName, organizationName, projectName, taskName,
                               taskCompletionDateString);
    // A Single<bool> has no room for a reason: only isSuccess survives, which is why the error is
    // built with an empty description.
    return rx::Single<bool>::deferred([folder, to, text] {
      return rx::Single<bool>::just(keep(folder, to, text, TavrineError::errorWhileSendingTaskNotifications(""),
                                         platform::identity::OutboxMessage::Kind::taskNotice)
                                        .isSuccess());
    });
  }
  return service_->sendTaskHasBeenAssignedToYou(std::move(to), std::move(receiverName), std::move(senderFullName),
                                                std::move(senderEmail), std::move(receiverFirstName),
                                                std::move(organizationName), std::move(taskCompletionDateString),
                                                std::move(projectName), std::move(taskName), language);
}

rx::Single<Result<bool>> OutboxEmailService::sendInviteEmail(std::string to, std::string senderName,
                                                             std::string senderOrganizationName,
                                                             std::string receiverName, bool inviteeHasAccount,
                                                             CommunicationLanguage language) const {
  if (!keepInvitations_)
    return service_->sendInviteEmail(std::move(to), std::move(senderName), std::move(senderOrganizationName),
                                     std::move(receiverName), inviteeHasAccount, language);
  auto folder = folder_;
  // Shares its wording with the text message, but InvitedBy::email tells a person without an
  // account to sign up with the e-mail address. The language is not used for a kept invitation.
  auto text = SmsServiceImpl::messageText(website_, senderName, senderOrganizationName, receiverName, inviteeHasAccount,
                                          SmsServiceImpl::InvitedBy::email);
  return rx::Single<Result<bool>>::deferred([folder, to, text] {
    return rx::Single<Result<bool>>::just(
        keep(folder, to, text, TavrineError::errorWhileSendingInviteEmail("the outbox folder could not be written")));
  });
}

rx::Single<bool> OutboxEmailService::sendOrderConfirmation(std::string to, std::string receiverName,
                                                           std::string ccEmail, std::string orderId,
                                                           std::string orderDate, std::string orderedBy,
                                                           std::string orderAmount, std::string paymentMethod,
                                                           CommunicationLanguage language) const {
  // Neither flag covers order confirmations, so they are passed on even when everything else is
  // kept.
  return service_->sendOrderConfirmation(std::move(to), std::move(receiverName), std::move(ccEmail), std::move(orderId),
                                         std::move(orderDate), std::move(orderedBy), std::move(orderAmount),
                                         std::move(paymentMethod), language);
}

// There is no wrapped service and no flag here: each invitation by text message goes to the
// folder.
OutboxSmsService::OutboxSmsService(std::filesystem::path outboxFolder, std::string websiteAddress)
    : folder_(std::move(outboxFolder)), website_(std::move(websiteAddress)) {}

rx::Single<Result<bool>> OutboxSmsService::sendInviteSms(std::string to, std::string senderName,
                                                         std::string senderOrganizationName, std::string receiverName,
                                                         bool inviteeHasAccount) const {
  auto folder = folder_;
  // InvitedBy keeps its default, phone, which fits a recipient given by number. The message is
  // stored with the same kind as an e-mail invitation, so only its recipient and text tell the two
  // apart.
  auto text = SmsServiceImpl::messageText(website_, senderName, senderOrganizationName, receiverName, inviteeHasAccount);
  return rx::Single<Result<bool>>::deferred([folder, to, text] {
    return rx::Single<Result<bool>>::just(
        keep(folder, to, text, TavrineError::errorWhileSendingInviteSms("the outbox folder could not be written")));
  });
}

}  // namespace tavrine
