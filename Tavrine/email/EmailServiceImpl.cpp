/*
 * Builds each mail as a JSON template payload, posts it and turns the answer into a bool or a
 * Result. Task notices and order confirmations share one path: the public call packs its log texts
 * and a payload builder into a Notice, and sendNotice checks the settings, posts and logs a
 * failure. The invitation has its own path, because its caller gets the reason for a failure and
 * not just false. On both paths the call itself only looks up the missing settings and copies what
 * it needs; the rest waits for a subscription, so the returned single refers to no member of the
 * service.
 */
#include "Tavrine/email/EmailServiceImpl.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "Tavrine/email/ServicePost.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace {

// A fixed label that goes into each log entry as its file name. The tests look for this text, so
// it does not follow a move of the file.
constexpr const char* kSourceFile = "modules/email/EmailService";

using Mailbox = SendGridEmailAddressPayload;

// The Authorization header carries the API key, so a request built here must not be written to the
// log as it stands.
platform::http::HttpRequest mailRequest(const EmailSettings& settings, const SendGridEmailPayload& payload) {
  platform::http::HttpRequest request;
  request.url = joinUrl(settings.baseAddress, SendGridApi::mailSendPath);
  request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + settings.apiKey}};
  request.body = encodeJson(payload);
  return request;
}

// The footer entries every template shows: the year, the postal address and
// the support address, with the support site or the download page.
std::map<std::string, std::string> withFooter(std::map<std::string, std::string> data, const EmailSettings& s,
                                              const char* linkKey, const std::string& link) {
  // These assignments replace an entry of the same name that the caller put in. If the year cannot
  // be found, the entry is still there, with an empty text.
  data["copyright_year"] = EmailServiceImpl::copyrightYear();
  data["address_line_1"] = s.addressLine1;
  data["address_line_2"] = s.addressLine2;
  data["support_email"] = s.senderAddress;
  data[linkKey] = link;
  return data;
}

}  // namespace

// One mail whose failure is only logged: the task notice or the order
// confirmation.
struct EmailServiceImpl::Notice {
  // The name of the template's setting, not the template id: it is what the check for missing
  // settings takes. This and the other string views are read at subscription, long after the call
  // may have returned, so they must point to literals.
  std::string_view templateSetting;
  LogEvent event;
  std::string_view context;
  std::string_view operation;
  // A function and not a finished payload, so that the mail is put together on the network
  // scheduler, anew for each subscription, and not at all when settings are missing.
  std::function<SendGridEmailPayload()> payload;
};

// The two address members are copied from settings before settings is moved away. That holds
// because members are initialised in the order the class declares them, where settings_ comes
// last.
EmailServiceImpl::EmailServiceImpl(std::shared_ptr<platform::rx::DispatchQueue> networkingQueue,
                                   std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                   std::shared_ptr<const TavrineLogger> tavrineLogger,
                                   std::shared_ptr<platform::http::HttpClient> httpClient, EmailSettings settings)
    : senderEmailAdress_(settings.senderAddress),
      adminEmailAddress_(settings.adminAddress),
      networkingQueue_(std::move(networkingQueue)),
      networkScheduler_(std::move(networkScheduler)),
      tavrineLogger_(std::move(tavrineLogger)),
      httpClient_(std::move(httpClient)),
      settings_(std::move(settings)) {}

// Asks ICU for the calendar of the default locale, so the number need not be Gregorian: 2026 comes
// out as 2569 under a Thai Buddhist calendar. An ICU failure gives an empty string, never an
// exception.
std::string EmailServiceImpl::copyrightYear() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status) || !calendar) return "";
  const int32_t year = calendar->get(UCAL_YEAR, status);
  return U_FAILURE(status) ? "" : std::to_string(year);
}

// Checks the settings, posts and reduces the outcome to true or false; a failure leaves one log
// entry if there is a logger.
platform::rx::Single<bool> EmailServiceImpl::sendNotice(Notice notice) const {
  using platform::rx::Single;
  const auto missing = settings_.missing(notice.templateSetting);
  // Local copies for the [=] below. Naming a member inside the lambda would capture this instead,
  // and a single subscribed after the service is gone would then read freed memory.
  auto client = httpClient_;
  auto queue = networkingQueue_;
  auto logger = tavrineLogger_;
  auto settings = settings_;
  return Single<bool>::deferred([=] {
           // Both kinds of notice log from this one line, so the event and the operation tell them
           // apart in the log, not the line number.
           const auto logFailure = [logger, notice](std::exception_ptr error) {
             if (logger) logger->logEvent(notice.event, error, notice.context, kSourceFile, notice.operation, __LINE__);
           };
           // Missing settings end here before a request exists; the log entry names them.
           if (!missing.empty()) {
             logFailure(std::make_exception_ptr(std::runtime_error(notSetUpText("E-mail", missing))));
             return Single<bool>::just(false);
           }
           return postRequest(client, mailRequest(settings, notice.payload()), queue)
               .map([logFailure](const PostOutcome& outcome) {
                 // Statuses 200 and 299 count as accepted, 300 and 400 do not. A lost connection
                 // arrives here as an outcome too and becomes false.
                 if (outcome.accepted()) return true;
                 logFailure(outcome.error);
                 return false;
               });
         })
      .subscribeOn(networkScheduler_);
}

platform::rx::Single<bool> EmailServiceImpl::sendTaskHasBeenAssignedToYou(
    std::string to, std::string receiverName, std::string senderFullName, std::string senderEmail,
    std::string receiverFirstName, std::string organizationName, std::string taskCompletionDateString,
    std::string projectName, std::string taskName, CommunicationLanguage) const {
  // Only a short name: [=] copies the object behind the reference, so the payload builder owns its
  // settings.
  const auto& s = settings_;
  // The monitoring address gets a blind copy, except of mail addressed to itself: then the sender
  // address takes its place, so that no address appears as both receiver and blind copy.
  const std::string blindCopy = to == adminEmailAddress_ ? senderEmailAdress_ : adminEmailAddress_;
  return sendNotice(Notice{
      "emailTaskTemplateId", LogEvent::errorWhileSendingTaskAssignment, "Failed to send task notification email",
      "sendTaskHasBeenAssignedToYou(to:receiverName:senderFullName:senderEmail:receiverFirstName:organizationName:"
      "taskCompletionDateString:projectName:taskName:language:)",
      [=] {
        SendGridPersonalizationsPayload p{
            .to = {Mailbox{to, receiverName}},
            .cc = std::nullopt,
            .bcc = std::vector<Mailbox>{Mailbox{blindCopy, ""}},
            .dynamicTemplateData = withFooter({{"sender_name", senderFullName},
                                               {"sender_email", senderEmail},
                                               {"first_name", receiverFirstName},
                                               {"organization_name", organizationName},
                                               {"task_completion_date", taskCompletionDateString},
                                               {"project_name", projectName},
                                               {"task_name", taskName}},
                                              s, "live_chat_url", s.supportSiteAddress),
        };
        // The mail leaves from the service's own address under the colleague's name, and replies
        // go to that address as well. The colleague's real address appears only in the template
        // data, as sender_email.
        return SendGridEmailPayload{.personalizations = {std::move(p)},
                                    .from = {s.senderAddress, senderFullName},
                                    .replyTo = {s.senderAddress, senderFullName},
                                    .subject = "Translation Request from " + organizationName,
                                    .templateId = s.taskTemplateId};
      }});
}

platform::rx::Single<bool> EmailServiceImpl::sendOrderConfirmation(std::string to, std::string receiverName,
                                                                   std::string ccEmail, std::string orderId,
                                                                   std::string orderDate, std::string orderedBy,
                                                                   std::string orderAmount, std::string paymentMethod,
                                                                   CommunicationLanguage) const {
  const auto& s = settings_;
  // The same swap as for the task notice. The cc address takes no part in it.
  const std::string blindCopy = to == adminEmailAddress_ ? senderEmailAdress_ : adminEmailAddress_;
  return sendNotice(Notice{
      "emailOrderTemplateId", LogEvent::errorWhileSendingOrderConfirmation, "Failed to send order confirmation email",
      "sendOrderConfirmation(to:receiverName:ccEmail:orderId:orderDate:orderedBy:orderAmount:paymentMethod:language:)",
      [=] {
        SendGridPersonalizationsPayload p{
            .to = {Mailbox{to, receiverName}},
            .cc = std::vector<Mailbox>{Mailbox{ccEmail, ""}},
            .bcc = std::vector<Mailbox>{Mailbox{blindCopy, ""}},
            .dynamicTemplateData = withFooter({{"order_id", orderId},
                                               {"order_date", orderDate},
                                               {"ordered_by", orderedBy},
                                               {"payment_method", paymentMethod},
                                               {"amount_in_currency", orderAmount}},
                                              s, "live_chat_url", s.supportSiteAddress),
        };
        return SendGridEmailPayload{.personalizations = {std::move(p)},
                                    .from = {s.senderAddress, "tavrine"},
                                    .replyTo = {s.senderAddress, ""},
                                    .subject = "Order Confirmed",
                                    .templateId = s.orderTemplateId};
      }});
}

platform::rx::Single<Result<bool>> EmailServiceImpl::sendInviteEmail(std::string to, std::string senderName,
                                                                     std::string senderOrganizationName,
                                                                     std::string receiverName, bool inviteeHasAccount,
                                                                     CommunicationLanguage) const {
  using platform::rx::Single;
  // This choice must match the one for templateId below. Otherwise the check would pass on one
  // template's setting while the mail uses the other.
  const char* templateSetting = inviteeHasAccount ? "emailInviteRegisteredUserTemplateId" : "emailInviteNewUserTemplateId";
  const auto missing = settings_.missing(templateSetting);
  auto client = httpClient_;
  auto queue = networkingQueue_;
  auto logger = tavrineLogger_;
  auto s = settings_;
  // Unlike the notices, an invitation to the monitoring address gets no replacement copy. The list
  // is then empty but present, and is encoded as an empty array rather than left out.
  auto bcc = to == adminEmailAddress_ ? std::vector<Mailbox>{} : std::vector<Mailbox>{Mailbox{adminEmailAddress_, ""}};
  return Single<Result<bool>>::deferred([=] {
           // Not logged, unlike a notice: the caller gets the text with the names of the missing
           // settings.
           if (!missing.empty()) {
             return Single<Result<bool>>::just(Result<bool>::failure(
                 TavrineError::errorWhileSendingInviteEmail(notSetUpText("E-mail", missing))));
           }
           SendGridPersonalizationsPayload p{
               .to = {Mailbox{to, receiverName}},
               .cc = std::nullopt,
               .bcc = bcc,
               .dynamicTemplateData = withFooter({{"Sender_Name", senderName},
                                                  {"first_name", receiverName},
                                                  {"organization_name", senderOrganizationName},
                                                  {"email", to}},
                                                 s, "app_store_url", s.downloadPageAddress),
           };
           const SendGridEmailPayload payload{
               .personalizations = {std::move(p)},
               .from = {s.senderAddress, "tavrine"},
               .replyTo = {s.senderAddress, ""},
               .subject = "You are invited to tavrine!",
               .templateId = inviteeHasAccount ? s.inviteRegisteredUserTemplateId : s.inviteNewUserTemplateId};
           return postRequest(client, mailRequest(s, payload), queue).map([logger](const PostOutcome& outcome) {
             if (outcome.accepted()) return Result<bool>::success(true);
             constexpr const char* operation =
                 "sendInviteEmail(to:senderName:senderOrganizationName:receiverName:template:language:)";
             std::string description;
             // Only an answer with a body is decoded and logged. Without one, as for an empty 500
             // or no connection, the description comes from the outcome and nothing is logged.
             if (const auto body = outcome.errorBody()) {
               try {
                 const auto answer = decodeSendGridErrorResponse(*body);
                 if (logger) {
                   logger->logEvent(LogEvent::failureToSendEmailInvite, outcome.error, answer.summary(), kSourceFile,
                                    operation, __LINE__);
                 }
                 // The log gets the summary of all errors, the caller only the first message. With
                 // an empty error list the description stays empty.
                 if (!answer.errors.empty()) description = answer.errors.front().message;
               } catch (...) {
                 // The entry holds the decoding exception instead of the outcome's error, and the
                 // caller gets a failure with an empty description.
                 if (logger) {
                   logger->logEvent(LogEvent::failureToSendEmailInvite, std::current_exception(),
                                    "error response from SendGrid cannot be decoded", kSourceFile, operation, __LINE__);
                 }
               }
             } else {
               description = outcome.errorDescription();
             }
             return Result<bool>::failure(TavrineError::errorWhileSendingInviteEmail(description));
           });
         })
      .subscribeOn(networkScheduler_);
}

}  // namespace tavrine
