#pragma once
// Asks the backend to notify a member named in a key's discussion: POST
// "<backend host>/api/notify_user/v1" with the request as JSON and the
// signed-in user's ID token as bearer, one call per mentioned user. A failed
// call is tried once more after a short delay; a second failure is logged as a
// non-fatal error and ends the call with failedToNotifyMentionedUser (the
// backend's error text when its body has one). Keeps no state between calls;
// calls may overlap. Create with std::make_shared.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/users/IdTokenSource.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class TavrineLogger;

struct MentionRequest {
  std::string mentionId;
  std::string keyId;
  std::string mentionedUserId;
  std::string authorName;
  std::string authorId;
  std::string chatText;
  std::string mentionedUsersEmail;
  std::string mentionedUsersPhone;
  std::string orgId;
  std::string projectId;

  // The JSON object of the ten members, in this order.
  std::string toJson() const;
  // Every member required and a string; throws DecodingError otherwise.
  static MentionRequest fromJson(const std::string& text);
  friend bool operator==(const MentionRequest&, const MentionRequest&) = default;
};

struct MentionResponse {
  std::vector<std::string> eligibleFcmTokens;
  std::vector<std::string> acceptedFcmMessageIds;
  std::string notifiedUserId;

  // Every member required; throws DecodingError otherwise.
  static MentionResponse fromJson(const std::string& text);
  friend bool operator==(const MentionResponse&, const MentionResponse&) = default;
};

class MentionService {
 public:
  virtual ~MentionService() = default;
  virtual platform::rx::Single<MentionResponse> notifyMentionedUser(const MentionRequest& request) = 0;
};

class MentionServiceImpl : public MentionService, public std::enable_shared_from_this<MentionServiceImpl> {
 public:
  MentionServiceImpl(std::shared_ptr<platform::rx::DispatchQueue> networkingQueue,
                     platform::rx::SchedulerPtr networkScheduler, std::shared_ptr<platform::http::HttpClient> httpClient,
                     IdTokenSource idToken, std::shared_ptr<const TavrineLogger> logger,
                     BuildConfig buildConfig = BuildConfig::current(),
                     std::chrono::milliseconds retryDelay = std::chrono::seconds(2));

  platform::rx::Single<MentionResponse> notifyMentionedUser(const MentionRequest& request) override;

  const std::shared_ptr<platform::rx::DispatchQueue> networkingQueue;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<platform::http::HttpClient> httpClient;
  const IdTokenSource idToken;
  const std::shared_ptr<const TavrineLogger> logger;
  const BuildConfig buildConfig;
  const std::chrono::milliseconds retryDelay;

 private:
  platform::rx::Single<MentionResponse> send(const MentionRequest& request, const std::string& token);
};

// What the key list does with the requests of one mention event: one call
// per request, all at once; true once every call has succeeded, the first
// failure otherwise. No request: true at once.
platform::rx::Single<bool> relayMentionRequests(const std::shared_ptr<MentionService>& service,
                                                const std::vector<MentionRequest>& requests);

}  // namespace tavrine
