#pragma once
// The chains every list adapter binds to the signed-in user, the membership signal
// and the selected (or deeplinked) organisation and project. They do not depend on
// the list's records or sections, so they are compiled here once instead of in every
// file that makes a list.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

struct ListScopeHooks {
  // The signed-in user once the membership is known; false once the list is gone.
  std::function<bool(const UserViewModel&)> setSignedInUser;
  // The organisation and project ids of the deeplink the list was opened with, if any.
  std::function<std::optional<std::pair<std::string, std::string>>()> deeplink;
  // The scope now selected (or deeplinked).
  std::function<void(const OrganizationViewModel&, const ProjectViewModel&)> scopeChanged;
};

// All on the network scheduler, so the latest values need no lock.
void bindListScope(const std::shared_ptr<UserSettingsProvider>& userSettingsProvider,
                   const std::shared_ptr<PermissionResolver>& permissionResolver,
                   const platform::rx::SchedulerPtr& networkScheduler, ListScopeHooks hooks,
                   platform::rx::DisposeBag& disposeBag);

}  // namespace tavrine
