/*
 * Asks the backend to create a key and turns the outcome into a key pair or an error. The plain
 * createApiKey sends on subscription and passes the answer to handleCreateResponse; the timed
 * overload runs that same exchange against a timer and hands a late pair to the caller's handler.
 * revokedKeyRecord builds the record under which such a pair can be kept as revoked.
 */
#include "Tavrine/api_keys/ApiKeyService.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "Tavrine/shared/BackendErrorResponse.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/http/HttpError.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/ops/FlatMap.h"

namespace tavrine {

namespace http = platform::http;
namespace rx = platform::rx;

ApiKeyServiceImpl::ApiKeyServiceImpl(BackendCall call_) : call(std::move(call_)) {}

namespace {

rx::Single<CreateApiKeyResponse> handleCreateResponse(const BackendAnswer& answer) {
  using R = rx::Single<CreateApiKeyResponse>;
  if (answer.response) {
    // Tested before decoding, so that an empty body gets its own error instead of a JSON one.
    if (answer.response->body.empty()) return R::error(std::make_exception_ptr(TavrineError::createApiKeyResponseWasEmpty()));
    try {
      return R::just(CreateApiKeyResponse::decode(answer.response->body));
    } catch (...) {
      // The decoder's exception is passed on unchanged, so a malformed answer does not surface as
      // a TavrineError made here.
      return R::error(std::current_exception());
    }
  }
  if (auto failure = http::asHttpError(answer.error); failure && failure->response()) {
    if (auto backend = BackendErrorResponse::decode(failure->response()->body)) {
      // These two numbers are reported as a missing ID token; another one, such as 7003, becomes
      // the unexpected creation error. Both carry the backend's description.
      if (backend->errorNumber == 7001 || backend->errorNumber == 7002) {
        return R::error(std::make_exception_ptr(TavrineError::missingIdToken(backend->description())));
      }
      return R::error(std::make_exception_ptr(TavrineError::unexpectedErrorWhileCreatingApiKey(backend->description())));
    }
  }
  // No connection, a time-out or a refusal without the backend's error body.
  return R::error(std::make_exception_ptr(TavrineError::unexpectedErrorWhileCreatingApiKey(failureDescription(answer))));
}

}  // namespace

rx::Single<CreateApiKeyResponse> ApiKeyServiceImpl::createApiKey(const NewApiKey& key) {
  // The single holds the service weakly, so keeping it does not keep the service alive. The
  // service must be owned by a shared_ptr, or lock() below finds nothing.
  std::weak_ptr<ApiKeyServiceImpl> weak = weak_from_this();
  nlohmann::json scopes = nlohmann::json::array();
  for (ApiAccessScope scope : key.scopes) scopes.push_back(std::string(toRaw(scope)));
  const std::string body = nlohmann::json{{"orgId", key.orgId}, {"name", key.name}, {"scopes", scopes}}.dump();
  return rx::Single<BackendAnswer>::deferred([weak, body] {
           auto self = weak.lock();
           // With the service gone the plain call neither succeeds nor fails; the timed overload
           // still ends at its limit.
           if (!self) return rx::Single<BackendAnswer>::never();
           return sendToBackend(self->call, http::Method::post, "/api/createapikey/v1",
                                {{"Content-Type", "application/json"}}, body);
         })
      .flatMap([](const BackendAnswer& answer) { return handleCreateResponse(answer); });
}

rx::Single<CreateApiKeyResponse> ApiKeyServiceImpl::createApiKey(const NewApiKey& key, std::chrono::milliseconds limit,
                                                                 LateApiKeyHandler lateAnswer) {
  auto exchange = createApiKey(key);
  auto scheduler = call.networkScheduler;
  return rx::Single<CreateApiKeyResponse>::create([exchange, scheduler, limit,
                                                   lateAnswer](rx::SingleObserver<CreateApiKeyResponse> observer) {
    // Exactly one of the answer and the time limit settles the call.
    auto settled = std::make_shared<std::atomic<bool>>(false);
    // exchange returns the previous value: whichever side comes first sees false and reports, the
    // other sees true and must not touch the observer.
    auto timer = scheduler->scheduleAfter(limit, [observer, settled] {
      if (settled->exchange(true)) return;
      observer.onError(std::make_exception_ptr(
          TavrineError::unexpectedErrorWhileCreatingApiKey("The backend did not answer in time.")));
    });
    // Not disposed with the caller: a late key must still be revoked.
    exchange.subscribe(
        [observer, settled, lateAnswer, timer](const CreateApiKeyResponse& answer) mutable {
          // The timer has won and the observer has its error, so the pair can only go to the
          // handler; without one it is dropped.
          if (settled->exchange(true)) {
            if (lateAnswer) lateAnswer(answer);
            return;
          }
          timer.dispose();
          observer.onSuccess(answer);
        },
        [observer, settled, timer](std::exception_ptr error) mutable {
          // A late error brings no key to revoke, so it is dropped.
          if (settled->exchange(true)) return;
          timer.dispose();
          observer.onError(error);
        });
    return rx::Disposable();
  });
}

ApiKeyViewModel revokedKeyRecord(const CreateApiKeyResponse& answer, const std::string& orgId,
                                 const std::string& userId) {
  ApiKeyViewModel key;
  // Only the public part enters the record; name and scopes stay empty.
  key.id = answer.publicKey;
  key.orgId = orgId;
  key.isRevoked = true;
  key.creationDate = key.modifiedDate = platform::docdb::Timestamp::now();
  key.createdBy = key.modifiedBy = userId;
  return key;
}

}  // namespace tavrine
