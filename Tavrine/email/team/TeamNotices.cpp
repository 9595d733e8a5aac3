/*
 * Posts the ids of a record to the team's backend and turns the answer into a kept or failed
 * outcome. Where the route has a wait for the program's own writes, that comes first; then the
 * notice is posted and, after an answer that may change, posted again following the route's waits.
 * An error raised while posting becomes a failed outcome too. Both services build a small JSON
 * body, call postTeamNotice and map the outcome to their interface's result, while calls carrying
 * ready names and addresses go to the wrapped service. The only state that changes is the e-mail
 * service's held flag.
 */
#include "Tavrine/email/team/TeamNotices.h"

#include <nlohmann/json.hpp>

#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/Database.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"
#include "platform/rx/RxError.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// The backend's own words when it refused, else the network's.
std::string reasonOf(const BackendAnswer& answer) {
  // A failure without a response, such as a lost connection, has no body to read and goes straight
  // to the description below.
  if (auto failure = answer.error ? platform::http::asHttpError(answer.error) : std::nullopt; failure && failure->response()) {
    auto body = platform::parseJsonOrDiscarded(failure->response()->body);
    // The order of the checks matters: text that is not JSON is no object, and operator[] may only
    // be used once the key is known to exist, as it would otherwise insert a null.
    if (body.is_object() && body.contains("errorMessage") && body["errorMessage"].is_string())
      return body["errorMessage"].get<std::string>();
  }
  const std::string described = failureDescription(answer);
  // An empty description would leave the localized sentence without its reason.
  return described.empty() ? std::string("no answer") : described;
}

// Any other status, such as 403, ends the sending at once. A 404 is asked again because
// postTeamNotice also goes on when the wait for the writes ran out, so the record may arrive
// between two rounds.
bool worthAskingAgain(int status, bool answered) {
  return !answered || status == 502 || status == 503 || status == 504 || status == 404;
}

// `round` counts the retries already made and is the index of the next wait. With waits of 1 s and
// 3 s, round 0 is followed by 1 s, round 1 by 3 s, and round 2 equals the list's size and fails:
// three posts at most. An empty list means a single post. The arguments are copied into the
// lambdas, which run after this call has returned.
rx::Single<TeamNoticeOutcome> attempt(TeamNoticeRoute route, std::string path, std::string body, std::size_t round) {
  return sendToBackend(route.call, platform::http::Method::post, path, {{"Content-Type", "application/json"}}, body)
      .flatMap([route, path, body, round](const BackendAnswer& answer) -> rx::Single<TeamNoticeOutcome> {
        if (!answer.error && answer.response) {
          TeamNoticeOutcome kept;
          kept.kept = true;
          auto said = platform::parseJsonOrDiscarded(answer.response->body);
          // is_object comes first because value() throws on anything but an object. A body that is
          // empty or not JSON leaves `held` false, and the notice still counts as kept.
          kept.held = said.is_object() && said.value("held", false);
          return rx::Single<TeamNoticeOutcome>::just(kept);
        }
        const int status = refusedStatus(answer);
        // A status of 0 is taken as no answer at all. The comparison with the size also guards the
        // index below.
        if (worthAskingAgain(status, status != 0) && round < route.retryWaits.size()) {
          const auto wait = route.retryWaits[round];
          // The 0 is only something for delay to carry; the next round starts when it comes out.
          return rx::Single<int>::just(0)
              .delay(wait, route.call.networkScheduler)
              .flatMap([route, path, body, round](int) { return attempt(route, path, body, round + 1); });
        }
        TeamNoticeOutcome failed;
        // The reason comes from the last round's answer; those of earlier rounds are dropped.
        failed.failure = platform::strings::localizedFormat("team_server_did_not_send", {reasonOf(answer)});
        return rx::Single<TeamNoticeOutcome>::just(failed);
      });
}

}  // namespace

rx::Single<TeamNoticeOutcome> postTeamNotice(const TeamNoticeRoute& route, std::string path, std::string body) {
  // The flag is ignored: the notice is posted whether the writes were stored or the wait gave up.
  // The route is copied because the caller's reference may be gone by then. catchError sits
  // inside, so it covers the posts and their retries but not the wait before them.
  auto send = [route, path, body](bool) {
    return attempt(route, path, body, 0).catchError([](std::exception_ptr e) {
      // No ID token, no backend address: nothing was sent.
      TeamNoticeOutcome failed;
      failed.failure = platform::strings::localizedFormat("team_server_did_not_send", {rx::errorMessage(e)});
      return rx::Single<TeamNoticeOutcome>::just(failed);
    });
  };
  // Calling an empty std::function throws, so a route without a wait has to be caught here.
  if (!route.writesStored) return send(true);
  return route.writesStored().flatMap(send);
}

TeamEmailService::TeamEmailService(std::shared_ptr<const EmailService> service, TeamNoticeRoute route)
    : service_(std::move(service)), route_(std::move(route)) {}

rx::Single<bool> TeamEmailService::sendTaskHasBeenAssignedToYou(
    std::string to, std::string receiverName, std::string senderFullName, std::string senderEmail,
    std::string receiverFirstName, std::string organizationName, std::string taskCompletionDateString,
    std::string projectName, std::string taskName, CommunicationLanguage language) const {
  return service_->sendTaskHasBeenAssignedToYou(std::move(to), std::move(receiverName), std::move(senderFullName),
                                                std::move(senderEmail), std::move(receiverFirstName),
                                                std::move(organizationName), std::move(taskCompletionDateString),
                                                std::move(projectName), std::move(taskName), language);
}

rx::Single<Result<bool>> TeamEmailService::sendInviteEmail(std::string to, std::string senderName,
                                                           std::string senderOrganizationName,
                                                           std::string receiverName, bool inviteeHasAccount,
                                                           CommunicationLanguage language) const {
  return service_->sendInviteEmail(std::move(to), std::move(senderName), std::move(senderOrganizationName),
                                   std::move(receiverName), inviteeHasAccount, language);
}

rx::Single<bool> TeamEmailService::sendOrderConfirmation(std::string to, std::string receiverName, std::string ccEmail,
                                                         std::string orderId, std::string orderDate,
                                                         std::string orderedBy, std::string orderAmount,
                                                         std::string paymentMethod, CommunicationLanguage language) const {
  return service_->sendOrderConfirmation(std::move(to), std::move(receiverName), std::move(ccEmail), std::move(orderId),
                                         std::move(orderDate), std::move(orderedBy), std::move(orderAmount),
                                         std::move(paymentMethod), language);
}

rx::Single<bool> TeamEmailService::sendTaskNotice(const TaskNotice& notice) const {
  const std::string body = nlohmann::json{{"taskId", notice.taskId}, {"assigneeId", notice.assigneeUserId}}.dump();
  // The lambda shares ownership of the flag, so an answer that comes after the service is gone
  // still has somewhere to write.
  auto held = held_;
  return postTeamNotice(route_, "/api/messaging/v1/task_notice", body).map([held](const TeamNoticeOutcome& outcome) {
    // A failure says nothing about whether the server holds notices, so the earlier value stays.
    // With several notices under way, the answer handled last decides.
    if (outcome.kept) held->store(outcome.held);
    return outcome.kept;
  });
}

rx::Single<Result<bool>> TeamEmailService::sendInvitation(const InvitationNotice& notice) const {
  const std::string body = nlohmann::json{{"membershipId", notice.membershipId}}.dump();
  return postTeamNotice(route_, "/api/messaging/v1/invitation", body).map([](const TeamNoticeOutcome& outcome) {
    // An invitation the server merely holds is a success as well; `held` is not looked at and
    // held_ stays as it was.
    return outcome.kept ? Result<bool>::success(true)
                        : Result<bool>::failure(TavrineError::errorWhileSendingInviteEmail(outcome.failure));
  });
}

TeamSmsService::TeamSmsService(std::shared_ptr<const SmsService> service, TeamNoticeRoute route)
    : service_(std::move(service)), route_(std::move(route)) {}

rx::Single<Result<bool>> TeamSmsService::sendInviteSms(std::string to, std::string senderName,
                                                       std::string senderOrganizationName, std::string receiverName,
                                                       bool inviteeHasAccount) const {
  return service_->sendInviteSms(std::move(to), std::move(senderName), std::move(senderOrganizationName),
                                 std::move(receiverName), inviteeHasAccount);
}

rx::Single<Result<bool>> TeamSmsService::sendInvitation(const InvitationNotice& notice) const {
  const std::string body = nlohmann::json{{"membershipId", notice.membershipId}}.dump();
  // Same path and body as for an e-mail invitation, so the request does not say which service sent
  // it; only the error made from a failure differs.
  return postTeamNotice(route_, "/api/messaging/v1/invitation", body).map([](const TeamNoticeOutcome& outcome) {
    return outcome.kept ? Result<bool>::success(true)
                        : Result<bool>::failure(TavrineError::errorWhileSendingInviteSms(outcome.failure));
  });
}

TeamNoticeRoute teamNoticeRoute(BackendCall call, std::weak_ptr<platform::docdb::Database> weakDb) {
  TeamNoticeRoute route;
  // Copied before `call` is moved from in the next line, which may leave its pointer empty.
  auto scheduler = call.networkScheduler;
  route.call = std::move(call);
  // Only a weak reference is kept, so a route stored in a service does not keep the database
  // alive. Once the database is gone there is nothing to wait for, and the false does not stop the
  // post.
  route.writesStored = [weakDb, scheduler]() -> platform::rx::Single<bool> {
    auto db = weakDb.lock();
    if (!db) return platform::rx::Single<bool>::just(false);
    // Ends with true when the database reports back, whatever its status, or with false after 15
    // seconds. The timeout has to stand before catchAndReturn, which turns its error into that
    // false; the other way round the error would reach postTeamNotice and the notice would never
    // be posted. The lambda's strong reference keeps the database alive while it is being asked.
    return platform::rx::Single<bool>::create([db](platform::rx::SingleObserver<bool> observer) {
             db->waitForPendingWrites([observer](const platform::docdb::Status&) { observer.onSuccess(true); });
             return platform::rx::Disposable::create();
           })
        .timeout(std::chrono::seconds(15), scheduler)
        .catchAndReturn(false);
  };
  return route;
}

}  // namespace tavrine
