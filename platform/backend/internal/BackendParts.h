#pragma once
// What the endpoints of the backend share: the refusal they throw, the
// checked caller, and the provider exchange with its retries.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "AccessRules/AccessRules.h"
#include "platform/backend/Backend.h"
#include "platform/backend/BackendStore.h"
#include "platform/sync/Mutex.h"

namespace platform::backend {

// A request that ends with an error body {"errorNumber", "errorCode", "errorMessage"}.
struct Refusal : std::runtime_error {
  Refusal(int status, std::string code, const std::string& message, std::optional<int> retryAfterSeconds = {},
          int number = 0)
      : std::runtime_error(message),
        status(status),
        number(number ? number : status),
        code(std::move(code)),
        retryAfter(retryAfterSeconds) {}
  int status;
  int number;  // "errorNumber": the status, or a finer number of its own
  std::string code;
  std::optional<int> retryAfter;
};

// "try again in 60 seconds" with the wait a provider asked for, else "try again later".
inline std::string tryAgainAfter(std::optional<int> seconds) {
  if (!seconds) return "try again later";
  return "try again in " + std::to_string(*seconds) + (*seconds == 1 ? " second" : " seconds");
}

// The signed-in caller as the records know them.
struct Caller {
  std::string uid;
  std::vector<StoredDocument> users;        // their user records
  std::vector<StoredDocument> memberships;  // live, not declined
  std::vector<tavrine::access::Membership> table;

  bool isUserRecord(const std::string& userId) const;
  // The organisation-wide membership, else the project's.
  const StoredDocument* membership(const std::string& orgId, const std::string& projectId) const;
  bool inOrg(const std::string& orgId) const;
  // Owners and super users of the organisation.
  bool administersOrg(const std::string& orgId) const;
};

// One call per key and spacing: a flood for one key waits, others go on.
// Remembers at most `capacity` keys, the oldest forgotten first.
class PerKeyLimiter {
 public:
  explicit PerKeyLimiter(std::chrono::seconds spacing, std::size_t capacity = 10000)
      : spacing_(spacing), capacity_(capacity) {}
  // Zero when a call for the key may go now (it is counted), else the wait in whole seconds.
  int wait(const std::string& key);

 private:
  Mutex mutex_;
  const std::chrono::seconds spacing_;
  const std::size_t capacity_;
  std::map<std::string, std::chrono::steady_clock::time_point> last_ GUARDED_BY(mutex_);
};

// At most `limit` counted calls per key in a window of `window`, for many
// keys: a flood for one key waits, others go on. Remembers at most
// `capacity` keys, the oldest window forgotten first.
class WindowLimiter {
 public:
  WindowLimiter(std::chrono::seconds window, int limit, std::size_t capacity = 10000)
      : window_(window), limit_(limit), capacity_(capacity) {}
  // Zero while the key has room in its window, else the wait in whole seconds; counts nothing.
  int wait(const std::string& key);
  void count(const std::string& key);
  // wait() and, when zero, count().
  int take(const std::string& key);

 private:
  struct Window {
    std::chrono::steady_clock::time_point start;
    int calls = 0;
  };
  int waitLocked(const std::string& key, std::chrono::steady_clock::time_point now) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  Mutex mutex_;
  const std::chrono::seconds window_;
  const int limit_;
  const std::size_t capacity_;
  std::map<std::string, Window> windows_ GUARDED_BY(mutex_);
};

// What a request may still spend on providers: until its deadline, while
// its caller waits.
struct Budget {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::function<bool()> callerGone;
  // What the caller does about what was not sent once the time is up.
  std::string afterTimeLimit = "try again";

  bool callerHasGone() const { return callerGone && callerGone(); }
  std::chrono::milliseconds left() const;
  // Refused: the caller has gone or the time is up; nothing more is sent.
  std::optional<Refusal> spent() const;
};

// The payment holds whose orders this process is placing now: a second
// placing of the same order waits for the first instead of sending it again.
struct PlacingOrders {
  Mutex mutex;
  CondVar done;
  std::set<std::string> holds GUARDED_BY(mutex);
};

// The Argon2id checks of API-key secrets: a few at a time over all callers
// (the others wait their turn within their time), and, per key, the SHA-256
// of the last secret that matched its kept hash, so that its holder's next
// calls need no check while that hash stays.
struct ApiKeyChecks {
  static constexpr int kAtOnce = 2;
  static constexpr std::size_t kRemembered = 10000;
  struct Matched {
    std::string hash, digest;
  };
  Mutex mutex;
  CondVar freed;
  int running GUARDED_BY(mutex) = 0;
  std::map<std::string, Matched> matched GUARDED_BY(mutex);
};

struct Backend::Impl {
  BackendSettings settings;
  BackendServices services;
  // The human-translation service is asked about a job at most this often.
  std::shared_ptr<PerKeyLimiter> jobConfirmations = std::make_shared<PerKeyLimiter>(std::chrono::seconds(10));
  std::shared_ptr<PlacingOrders> placing = std::make_shared<PlacingOrders>();
  // Job callbacks from one address: each costs a signed request to the service.
  std::shared_ptr<WindowLimiter> callbacksByAddress = std::make_shared<WindowLimiter>(std::chrono::seconds(60), 60);
  // Wrong API keys from one address (an IPv6 address by its /64): the
  // address that guesses waits, never a key's holder elsewhere.
  std::shared_ptr<WindowLimiter> apiKeyFailures = std::make_shared<WindowLimiter>(std::chrono::seconds(60), 5);
  std::shared_ptr<ApiKeyChecks> apiKeyChecks = std::make_shared<ApiKeyChecks>();
  // Invitations and task notices: per account an hour, and one message to one person about one record a minute.
  std::shared_ptr<WindowLimiter> noticesByAccount = std::make_shared<WindowLimiter>(std::chrono::seconds(3600), 300);
  std::shared_ptr<PerKeyLimiter> noticeRepeats = std::make_shared<PerKeyLimiter>(std::chrono::seconds(60));

  // 401 without a valid "Authorization: Bearer <ID token>".
  Caller authenticate(const BackendRequest& request) const;
  // Whoever has these user records, with their live memberships.
  Caller callerOf(std::string uid, std::vector<StoredDocument> users) const;
  // That token's uid alone, the caller's records unread.
  std::string signedInUid(const BackendRequest& request) const;
  // The API key the request carries, when it is valid, neither revoked nor
  // deleted, and grants `scope`; else 401 or 403.
  struct KeyHolder {
    std::string orgId;
    std::string userId;  // who made the key; the key's writes are theirs
  };
  KeyHolder authenticateApiKey(const BackendRequest& request, std::string_view scope) const;
  // A project's organisation; 404 when there is no such project.
  std::string projectOrg(const std::string& projectId) const;
  // Whether the project's keys are texts (a project of documents holds files).
  bool holdsTextKeys(const std::string& projectId) const;

  // Sends to a provider; a 429 or 503 that asks for a short wait is retried.
  // Refusals: 429 (with the provider's Retry-After), 502, 503, 504.
  // With `passRefusals`, a 4xx other than 429 comes back as it is, for the
  // caller to read the provider's reason.
  http::HttpResponse callProvider(http::HttpRequest request, const std::string& provider, bool passRefusals = false,
                                  const Budget* budget = nullptr) const;
  // The budget of a request that has just arrived.
  Budget budgetOf(const BackendRequest& request, std::string afterTimeLimit = "try again") const;
};

nlohmann::json parseBody(const BackendRequest& request);
std::string textField(const nlohmann::json& j, const char* key, bool required = true);
std::string text(const Map& m, const char* key);
// name=value pairs of a query or a form body, decoded; a broken escape refuses the call.
std::map<std::string, std::string> formValues(const std::string& text);
// application/x-www-form-urlencoded
std::string formEncoded(const std::vector<std::pair<std::string, std::string>>& fields);
BackendResponse jsonResponse(const nlohmann::json& body, int status = 200);

// Endpoints.
BackendResponse translateSingle(const Backend::Impl& backend, const BackendRequest& request, const std::string& provider);
BackendResponse translateBatch(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse stripeCustomer(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse ephemeralKey(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse authorizePayment(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse cancelPayment(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse humanTranslationQuote(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse humanTranslationJobs(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse gitRepositories(const Backend::Impl& backend, const BackendRequest& request, const std::string& kind,
                                const std::string& login);
BackendResponse gitBranches(const Backend::Impl& backend, const BackendRequest& request, const std::string& repositoryId);
BackendResponse gitPullRequest(const Backend::Impl& backend, const BackendRequest& request);
// The host's user sign-in that connects a Git account to an organisation, and its undoing.
BackendResponse gitConnectionStart(const Backend::Impl& backend, const BackendRequest& request);
// The address the program opens: binds the sign-in to the browser that opens it.
BackendResponse gitConnectionOpen(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse gitConnectionCallback(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse gitConnectionConfirm(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse gitDisconnect(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse notifyUser(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse translationJobCallback(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse registerInstallation(const Backend::Impl& backend, const BackendRequest& request);
// An invitation by the membership's id, a task notice by the task's and its assignee's.
BackendResponse sendInvitation(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse sendTaskNotice(const Backend::Impl& backend, const BackendRequest& request);
// The words of both, as the recipient reads them.
std::string invitationText(const std::string& receiverName, const std::string& senderName,
                           const std::string& organizationName, bool inviteeHasAccount, bool byNumber);
std::string taskNoticeText(const std::string& receiverFirstName, const std::string& senderName,
                           const std::string& organizationName, const std::string& projectName,
                           const std::string& taskName, const std::string& dueDay);
BackendResponse createApiKey(const Backend::Impl& backend, const BackendRequest& request);
BackendResponse exportKeys(const Backend::Impl& backend, const BackendRequest& request, const std::string& projectId);
BackendResponse importKeys(const Backend::Impl& backend, const BackendRequest& request, const std::string& projectId);
BackendResponse deleteUser(const Backend::Impl& backend, const BackendRequest& request, const std::string& firebaseAuthId);

// A hold of an order's amount at the payment service ("payments/<payment id>"):
// "authorized", "placing" while the order goes to the translation service,
// "unconfirmed" when that placing got no answer and the service has not
// listed the order within the settling time, "placed" once it took it (its
// answer kept), "captured", "unpaid" when it took it but the payment could
// not be taken (a new hold of the same amount pays it: the order is paid once
// any of its holds is "captured"), or "canceled".
struct PaymentHold {
  std::string id, orgId, orderKey, state, placedAnswer;
  std::int64_t centAmount = 0;
  std::string currency;            // lower case, as the payment service spells it
  std::int64_t placingSince = 0;   // seconds since 1970, once "placing"
  std::int64_t jobCount = 0;       // the jobs sent, once "placing"
  // Sent to the translation service without an answer, not known taken or not.
  bool outcomeUnknown() const { return state == "placing" || state == "unconfirmed"; }
};
// A payment intent as the payment service tells it.
struct PaymentIntent {
  std::string status;  // "requires_capture" once the card holder confirmed it
  std::int64_t amount = 0;
  std::string currency;
};
// 404 for a payment the backend did not authorise.
PaymentHold paymentHold(const Backend::Impl& backend, const std::string& paymentId);
// The order's other holds, of its organisation.
std::vector<PaymentHold> orderHolds(const Backend::Impl& backend, const std::string& orgId, const std::string& orderKey);
// A count of jobs is kept with a placing: the order's answer says it.
void setHoldState(const Backend::Impl& backend, const std::string& paymentId, const std::string& state,
                  const std::string& placedAnswer = {}, std::int64_t jobCount = 0);
// The payment intent at the service. Calls to the service stop at `budget` when one is given.
PaymentIntent paymentIntent(const Backend::Impl& backend, const std::string& paymentId, const Budget* budget = nullptr);
// Released at the service; a failure is logged and thrown.
void cancelHold(const Backend::Impl& backend, const std::string& paymentId, const std::string& reason,
                const Budget* budget = nullptr);
// The hold's order is placed with the translation service (its answer
// `placedAnswer`): its amount is taken, once however often this is called.
// When the payment service refuses for good (the authorisation expired or
// was released), the hold is "unpaid" and 402 orderPlacedUnpaid says so;
// an answer that did not come leaves it "placed" for the next call.
void collectPayment(const Backend::Impl& backend, const std::string& paymentId, const std::string& placedAnswer);

// The order that the human-translation service holds for the hold's order,
// found in its job listing by the order's reference: `placed` is the answer
// of its placing; none when the listing, read as far as it can be, holds
// none of its jobs, and `unread` then says what the listing could not show.
// When the service cannot answer now: within the settling time 503
// orderOutcomeUnknown with the wait the service asked for, past it the
// failure in `unread`, since it proves no more than a listing without it.
struct OrderLookup {
  std::optional<std::string> placed;
  std::string unread;
};
OrderLookup orderAtTheService(const Backend::Impl& backend, const PaymentHold& hold, const Budget* budget);
// For a hold whose placing got no answer and that the service does not list
// (yet): 409 orderBeingConfirmed within the settling time, then 409
// orderUnconfirmed, which names the order's reference for the owner to ask
// the service about (and what of the listing could not be read). Such an
// order is never sent again nor its hold released.
[[noreturn]] void refuseWhileOutcomeUnknown(const Backend::Impl& backend, const PaymentHold& hold,
                                            const std::string& unread = {});

// The registrations of installations for mention notices, by token; each
// holds the notices not yet shown in its "notices" sub-collection.
inline constexpr const char* kMessaging = "messaging";

// The error numbers of a missing and of a refused ID token.
inline constexpr int kNoIdToken = 7001, kBadIdToken = 7002;

}  // namespace platform::backend
