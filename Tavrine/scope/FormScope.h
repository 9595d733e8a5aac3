#pragma once
// The chains every create and edit form binds to the signed-in user and the selected
// organisation and project. They do not depend on the form's entity or sections, so
// they are compiled here once instead of in every file that makes a form.

#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/members/Permission.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

struct FormScopeHooks {
  std::function<void(const UserViewModel&)> setSignedInUser;
  // The form's permissions in the scope now selected; nothing once the form is gone.
  std::function<std::optional<PermissionAwareEntity>(const OrganizationViewModel&, const ProjectViewModel&)> evaluate;
  std::function<void(const PermissionAwareEntity&)> publish;
};

// The signed-in user with the membership signal, then the selected scope, all on the
// network scheduler; `form` is the form, held weakly: the chain stops once it is gone.
void bindFormScope(std::weak_ptr<const void> form, const std::shared_ptr<UserSettingsProvider>& userSettingsProvider,
                   const std::shared_ptr<PermissionResolver>& permissionResolver,
                   const platform::rx::SchedulerPtr& networkScheduler, FormScopeHooks hooks,
                   platform::rx::DisposeBag& disposeBag);

// The transaction mode once the form is ready, on the network scheduler.
void bindFormTransactionMode(const platform::rx::Observable<platform::rx::Unit>& formReady,
                             const platform::rx::Observable<TransactionMode>& mode,
                             const platform::rx::SchedulerPtr& networkScheduler,
                             std::function<void(TransactionMode)> onMode, platform::rx::DisposeBag& disposeBag);

}  // namespace tavrine
