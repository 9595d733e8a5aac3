#pragma once
// Asks the backend to remove an account: DELETE
// "<backend host>/api/delete_user/v1/<firebaseUserId>" with the signed-in
// user's ID token as bearer. A 2xx answer or a 404 (the backend does not know
// the account) is success; anything else fails with cannotDeleteUser
// carrying the backend's error text when its body has one. Keeps no state
// between calls; calls may overlap.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/users/IdTokenSource.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class DeleteUserService {
 public:
  virtual ~DeleteUserService() = default;
  virtual platform::rx::Single<bool> deleteUser(const UserViewModel& user) = 0;
};

class DeleteUserServiceImpl : public DeleteUserService, public std::enable_shared_from_this<DeleteUserServiceImpl> {
 public:
  DeleteUserServiceImpl(std::shared_ptr<platform::http::HttpClient> httpClient,
                        std::shared_ptr<platform::rx::DispatchQueue> networkingQueue,
                        platform::rx::SchedulerPtr networkScheduler, IdTokenSource idToken,
                        BuildConfig buildConfig = BuildConfig::current());

  platform::rx::Single<bool> deleteUser(const UserViewModel& user) override;

  const std::shared_ptr<platform::http::HttpClient> httpClient;
  const std::shared_ptr<platform::rx::DispatchQueue> networkingQueue;
  const platform::rx::SchedulerPtr networkScheduler;
  const IdTokenSource idToken;
  const BuildConfig buildConfig;
};

}  // namespace tavrine
