/*
 * Asks the backend to notify a mentioned member and decodes its reply. notifyMentionedUser fetches
 * an id token, passes it to send, and decides by the kind of error whether to try a second time.
 * send makes one HTTP call and turns each way it can fail into its own TavrineError case, on which
 * that decision rests. Work moves from the client's callback to networkingQueue for decoding, and
 * results are delivered on networkScheduler. relayMentionRequests joins several such calls into
 * one result.
 */
#include "Tavrine/discussions/MentionService.h"

#include "Tavrine/shared/BackendErrorResponse.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/RxError.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace rx = platform::rx;
namespace http = platform::http;
using strict_json::requiredAs;
using strict_json::requiredArray;

// The ordered type writes the fields in the order they are set here. The texts must be valid
// UTF-8, as dump throws otherwise.
std::string MentionRequest::toJson() const {
  nlohmann::ordered_json j;
  j["mentionId"] = mentionId;
  j["keyId"] = keyId;
  j["mentionedUserId"] = mentionedUserId;
  j["authorName"] = authorName;
  j["authorId"] = authorId;
  j["chatText"] = chatText;
  j["mentionedUsersEmail"] = mentionedUsersEmail;
  j["mentionedUsersPhone"] = mentionedUsersPhone;
  j["orgId"] = orgId;
  j["projectId"] = projectId;
  return j.dump();
}

namespace {

nlohmann::json parsed(const std::string& text) {
  auto j = platform::parseJsonOrDiscarded(text);
  // The parser reports bad text by a discarded value; throwing here spares both callers that
  // check.
  if (j.is_discarded()) throw DecodingError(DecodingError::Kind::dataCorrupted, "the text is not JSON");
  return j;
}

// One element of another type rejects the whole list: ["a", 1] throws and does not return just
// "a".
std::vector<std::string> texts(const nlohmann::json& object, const char* key) {
  std::vector<std::string> out;
  for (const auto& v : requiredArray(object, key)) {
    if (!v.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string("wrong type in ") + key);
    out.push_back(v.get<std::string>());
  }
  return out;
}

// An exception_ptr can only be read by throwing it again. The pointer must not be null.
std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

// All ten values are strings passed by position, so a swapped pair would still compile.
MentionRequest MentionRequest::fromJson(const std::string& text) {
  const auto j = parsed(text);
  return {requiredAs<std::string>(j, "mentionId"),           requiredAs<std::string>(j, "keyId"),
          requiredAs<std::string>(j, "mentionedUserId"),     requiredAs<std::string>(j, "authorName"),
          requiredAs<std::string>(j, "authorId"),            requiredAs<std::string>(j, "chatText"),
          requiredAs<std::string>(j, "mentionedUsersEmail"), requiredAs<std::string>(j, "mentionedUsersPhone"),
          requiredAs<std::string>(j, "orgId"),               requiredAs<std::string>(j, "projectId")};
}

// All three fields must be present with the right type. A reply lacking one throws, which send
// reports as a reply that cannot be decoded.
MentionResponse MentionResponse::fromJson(const std::string& text) {
  const auto j = parsed(text);
  return {texts(j, "eligibleFcmTokens"), texts(j, "acceptedFcmMessageIds"), requiredAs<std::string>(j, "notifiedUserId")};
}

MentionServiceImpl::MentionServiceImpl(std::shared_ptr<rx::DispatchQueue> networkingQueue,
                                       rx::SchedulerPtr networkScheduler, std::shared_ptr<http::HttpClient> httpClient,
                                       IdTokenSource idToken, std::shared_ptr<const TavrineLogger> logger,
                                       BuildConfig buildConfig, std::chrono::milliseconds retryDelay)
    : networkingQueue(std::move(networkingQueue)),
      networkScheduler(std::move(networkScheduler)),
      httpClient(std::move(httpClient)),
      idToken(std::move(idToken)),
      logger(std::move(logger)),
      buildConfig(buildConfig),
      retryDelay(retryDelay) {}

// Nothing happens until the single is subscribed, and each subscription asks for a token anew. The
// steps hold the service weakly: if it is destroyed between two of them, the single stays silent
// and gives neither a value nor an error.
rx::Single<MentionResponse> MentionServiceImpl::notifyMentionedUser(const MentionRequest& request) {
  std::weak_ptr<MentionServiceImpl> weak = weak_from_this();
  auto scheduler = networkScheduler;
  return rx::Single<MentionResponse>::deferred([weak, request, scheduler]() -> rx::Single<MentionResponse> {
           auto self = weak.lock();
           if (!self) return rx::Single<MentionResponse>::never();
           return self->idToken().observeOn(scheduler).flatMap(
               [weak, request, scheduler](const std::optional<std::string>& token) -> rx::Single<MentionResponse> {
                 auto self = weak.lock();
                 if (!self) return rx::Single<MentionResponse>::never();
                 // This error leaves before the handlers below are attached, so it is neither
                 // logged nor tried again.
                 if (!token || token->empty()) {
                   return rx::Single<MentionResponse>::error(std::make_exception_ptr(TavrineError::missingIdToken("")))
                       .observeOn(scheduler);
                 }
                 const std::string bearer = *token;
                 auto delay = self->retryDelay;
                 // Logs and then passes the same error on, so the subscriber still sees the
                 // failure. It ends both paths: an error that is not retried, and the failure of
                 // the second attempt.
                 auto logged = [weak](std::exception_ptr error) {
                   if (auto self = weak.lock(); self && self->logger) {
                     self->logger->logError("could not notify a mentioned user", error, __FILE__,
                                            "notifyMentionedUser(request:)", __LINE__);
                   }
                   return rx::Single<MentionResponse>::error(error);
                 };
                 return self->send(request, bearer)
                     .catchError([weak, request, bearer, delay, scheduler, logged](std::exception_ptr error) {
                       // A refused or lost call is tried once more after a pause; a reply
                       // that cannot be read would read the same again.
                       auto failure = castToTavrineError(error);
                       // Only this case leads to a second attempt; an empty or unreadable reply
                       // goes straight to the log. If the first call times out and the second
                       // succeeds, nothing is logged. If both fail, only the second error is.
                       if (!failure || failure->errorCase() != TavrineError::Case::failedToNotifyMentionedUser)
                         return logged(error);
                       return rx::Single<bool>::just(true).delay(delay, scheduler).flatMap(
                           [weak, request, bearer, logged](bool) -> rx::Single<MentionResponse> {
                             auto self = weak.lock();
                             if (!self) return rx::Single<MentionResponse>::never();
                             // The second attempt uses the same token, and its handler only logs,
                             // so there is no third.
                             return self->send(request, bearer).catchError(logged);
                           });
                     });
               });
         })
      .subscribeOn(networkScheduler);
}

// Makes a single attempt; repeating and logging are left to the caller.
rx::Single<MentionResponse> MentionServiceImpl::send(const MentionRequest& request, const std::string& token) {
  auto host = buildConfig.setting("backendHost");
  // Uses the same error case as a failed call, so the caller's second attempt applies here too.
  if (!host || host->empty()) {
    return rx::Single<MentionResponse>::error(std::make_exception_ptr(
        TavrineError::failedToNotifyMentionedUser("the backend address is not set up on this computer")));
  }
  while (!host->empty() && host->back() == '/') host->pop_back();
  http::HttpRequest call;
  call.method = http::Method::post;
  // Slashes at the end of the host were cut above, so "host//" gives "host/api/notify_user/v1"
  // without a doubled slash.
  call.url = *host + "/api/notify_user/v1";
  call.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}, {"Accept", "application/json"}};
  call.body = request.toJson();
  call.timeout = std::chrono::seconds(30);
  auto client = httpClient;
  auto queue = networkingQueue;
  // The request is moved into the client, so each attempt needs its own call of send, as the retry
  // above does. The client and the queue are captured as copies, which keeps them alive without
  // the service.
  return rx::Single<MentionResponse>::create([client, queue, call](rx::SingleObserver<MentionResponse> observer) mutable {
           client->start(std::move(call), [observer, queue](std::optional<http::HttpResponse> response,
                                                             std::exception_ptr error) {
             // Leaves the client's callback at once; the checks and the decoding run on the
             // networking queue.
             queue->async([observer, response, error] {
               if (error) {
                 // An error that is not an HTTP error has no response to look into, so its message
                 // alone is reported.
                 auto failure = http::asHttpError(error);
                 if (!failure) {
                   observer.onError(std::make_exception_ptr(TavrineError::failedToNotifyMentionedUser(rx::errorMessage(error))));
                   return;
                 }
                 // The server's own answer, when there is one, goes into the failure text along
                 // with the general description. An empty body counts as none.
                 std::optional<std::string> body;
                 if (failure->response() && !failure->response()->body.empty()) body = failure->response()->body;
                 observer.onError(std::make_exception_ptr(
                     TavrineError::failedToNotifyMentionedUser(backendFailureText(failure->localizedDescription(), body))));
                 // Each branch returns after its event, so the observer is told of the end once.
                 return;
               }
               // A call without an error may still bring no body; that gets its own case, apart
               // from a body that cannot be decoded.
               if (!response || response->body.empty()) {
                 observer.onError(std::make_exception_ptr(TavrineError::downloadedNotifyMentionedUserResponseWasEmpty()));
                 return;
               }
               // fromJson reports problems by throwing. Catching here turns them into an error
               // event, so they do not escape into the queue's task.
               try {
                 observer.onSuccess(MentionResponse::fromJson(response->body));
               } catch (...) {
                 observer.onError(
                     std::make_exception_ptr(TavrineError::notifyMentionedUserCannotBeDecoded(describe(std::current_exception()))));
               }
             });
           });
           // Holds nothing to cancel: disposing the subscription does not stop a call already
           // started.
           return rx::Disposable();
         })
      .observeOn(networkScheduler);
}

// Gives true once every request has been answered. One failed call fails the joined result,
// although other notifications may have been sent by then. Equal requests are not merged; each
// makes its own call. The service must not be null when there are requests.
rx::Single<bool> relayMentionRequests(const std::shared_ptr<MentionService>& service,
                                      const std::vector<MentionRequest>& requests) {
  std::vector<rx::Single<bool>> calls;
  for (const auto& request : requests) {
    // The replies are not needed by the caller, so each is reduced to true before joining.
    calls.push_back(service->notifyMentionedUser(request).map([](const MentionResponse&) { return true; }));
  }
  return rx::zip(std::move(calls)).map([](const std::vector<bool>&) { return true; });
}

}  // namespace tavrine
