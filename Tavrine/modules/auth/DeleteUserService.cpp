/*
 * Builds a chain that does nothing until it is subscribed to. Each subscription then starts on the
 * network scheduler, fetches a token, reads the backend host, sends the DELETE and settles the
 * observer on the networking queue. The stages hold the service weakly and lock it again when they
 * run, while the request itself holds only the client and the queue.
 */
#include "Tavrine/modules/auth/DeleteUserService.h"

#include <chrono>

#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/shared/BackendErrorResponse.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/RxError.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace rx = platform::rx;
namespace http = platform::http;

DeleteUserServiceImpl::DeleteUserServiceImpl(std::shared_ptr<http::HttpClient> httpClient,
                                             std::shared_ptr<rx::DispatchQueue> networkingQueue,
                                             rx::SchedulerPtr networkScheduler, IdTokenSource idToken,
                                             BuildConfig buildConfig)
    : httpClient(std::move(httpClient)),
      networkingQueue(std::move(networkingQueue)),
      networkScheduler(std::move(networkScheduler)),
      idToken(std::move(idToken)),
      buildConfig(buildConfig) {}

namespace {

std::exception_ptr deletionError(std::string message) {
  return std::make_exception_ptr(TavrineError::cannotDeleteUser(std::move(message)));
}

}  // namespace

rx::Single<bool> DeleteUserServiceImpl::deleteUser(const UserViewModel& user) {
  // weak_from_this needs a service owned by a shared_ptr; otherwise the pointer is empty and the
  // Single never settles. The id is copied as well, because `user` is a reference that may be gone
  // by the time of subscription.
  std::weak_ptr<DeleteUserServiceImpl> weak = weak_from_this();
  const std::string firebaseUserId = user.firebaseUserId;
  return rx::Single<bool>::deferred([weak, firebaseUserId]() -> rx::Single<bool> {
           auto self = weak.lock();
           if (!self) return rx::Single<bool>::never();
           return self->idToken().flatMap([weak, firebaseUserId](const std::optional<std::string>& token) {
             // The token may arrive much later, so the service is locked afresh instead of being
             // kept alive by the wait.
             auto self = weak.lock();
             if (!self) return rx::Single<bool>::never();
             // An empty token counts as none, so no request leaves with a bare "Bearer ".
             if (!token || token->empty()) return rx::Single<bool>::error(deletionError("no signed-in user session"));
             auto host = self->buildConfig.setting("backendHost");
             if (!host || host->empty()) {
               return rx::Single<bool>::error(deletionError("the backend address is not set up on this computer"));
             }
             while (!host->empty() && host->back() == '/') host->pop_back();
             http::HttpRequest request;
             request.method = http::Method::del;
             // Trailing slashes are gone from the host by now, so the path's own slash is not
             // doubled. The id is escaped to stay one segment: "uid/7" goes out as "uid%2F7".
             request.url = *host + "/api/delete_user/v1/" + percentEncodedPathSegment(firebaseUserId);
             request.headers = {{"Content-Type", "application/json"},
                                {"Accept", "application/json"},
                                {"Authorization", "Bearer " + *token}};
             request.timeout = std::chrono::seconds(30);
             // Copies of the shared pointers let a request in flight finish even if the service is
             // destroyed meanwhile.
             auto client = self->httpClient;
             auto queue = self->networkingQueue;
             // `mutable` allows the request to be moved out of the lambda; a new subscription
             // builds a new one.
             return rx::Single<bool>::create([client, queue, request](rx::SingleObserver<bool> observer) mutable {
               client->start(std::move(request), [observer, queue](std::optional<http::HttpResponse>,
                                                                   std::exception_ptr error) {
                 // The answer moves to the networking queue first, so observers do not depend on
                 // the thread the client calls back on.
                 queue->async([observer, error] {
                   // The response is ignored: no error means success, and a refused status is read
                   // from the error below.
                   if (!error) {
                     observer.onSuccess(true);
                     return;
                   }
                   // Null when the error is not an HTTP one; then its own message is all there is
                   // to report.
                   auto failure = http::asHttpError(error);
                   if (!failure) {
                     observer.onError(deletionError(rx::errorMessage(error)));
                     return;
                   }
                   // A failure without a response has no status to judge, hence the first test.
                   if (failure->response() && failure->status() == 404) {
                     observer.onSuccess(true);
                     return;
                   }
                   // Stays unset for an empty body, which leaves only the HTTP description to
                   // build the text from.
                   std::optional<std::string> body;
                   if (failure->response() && !failure->response()->body.empty()) body = failure->response()->body;
                   observer.onError(deletionError(backendFailureText(failure->localizedDescription(), body)));
                 });
               });
               // This Disposable is not tied to the request, so a DELETE already started goes on
               // after disposal.
               return rx::Disposable();
             });
           });
         })
      .subscribeOn(networkScheduler);
}

}  // namespace tavrine
