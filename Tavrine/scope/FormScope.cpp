/*
 * Builds the two reactive chains a form is bound with and leaves their subscriptions in the
 * caller's dispose bag. The first hands the signed-in user to the hooks, then follows the selected
 * organisation and project and publishes the permissions evaluated for each pair. The second
 * forwards the transaction mode once the form has signalled that it is ready. Both move to the
 * network scheduler before they call back.
 */
#include "Tavrine/scope/FormScope.h"

#include <tuple>
#include <utility>

#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

void bindFormScope(std::weak_ptr<const void> form, const std::shared_ptr<UserSettingsProvider>& userSettingsProvider,
                   const std::shared_ptr<PermissionResolver>& permissionResolver,
                   const platform::rx::SchedulerPtr& networkScheduler, FormScopeHooks hooks,
                   platform::rx::DisposeBag& disposeBag) {
  using platform::rx::Observable;
  using Scope = std::tuple<OrganizationViewModel, ProjectViewModel>;
  // The stages below share one immutable set of hooks, which lives until the last of them is
  // released.
  auto shared = std::make_shared<const FormScopeHooks>(std::move(hooks));
  std::weak_ptr<UserSettingsProvider> settings = userSettingsProvider;
  // Nothing flows until both sources have emitted. The bool serves as a trigger and its value is
  // not read. Each later emission sets the user again, then replaces the inner scope stream.
  platform::rx::combineLatest(userSettingsProvider->signedInUser(), permissionResolver->membershipReady())
      .observeOn(networkScheduler)
      .doOnNext([shared](const std::tuple<UserViewModel, bool>& pair) { shared->setSignedInUser(std::get<0>(pair)); })
      .flatMapLatest([form, settings, networkScheduler](const std::tuple<UserViewModel, bool>&) -> Observable<Scope> {
        auto alive = form.lock();
        auto provider = settings.lock();
        // An empty inner stream means that evaluate and publish are not called for this emission.
        if (!alive || !provider) return Observable<Scope>::empty();
        // If organisation and project both change, they arrive as two emissions, so evaluate can
        // briefly see the new organisation with the old project.
        return platform::rx::combineLatest(provider->selectedOrganization(), provider->selectedProject())
            .observeOn(networkScheduler);
      })
      .compactMap([shared](const Scope& scope) { return shared->evaluate(std::get<0>(scope), std::get<1>(scope)); })
      .subscribe([shared](const PermissionAwareEntity& evaluation) { shared->publish(evaluation); })
      .disposed(disposeBag);
}

void bindFormTransactionMode(const platform::rx::Observable<platform::rx::Unit>& formReady,
                             const platform::rx::Observable<TransactionMode>& mode,
                             const platform::rx::SchedulerPtr& networkScheduler,
                             std::function<void(TransactionMode)> onMode, platform::rx::DisposeBag& disposeBag) {
  // Modes emitted before the form is ready collapse to the last one.
  platform::rx::combineLatest(formReady, mode)
      .observeOn(networkScheduler)
      .subscribe([onMode = std::move(onMode)](const std::tuple<platform::rx::Unit, TransactionMode>& latest) {
        onMode(std::get<1>(latest));
      })
      .disposed(disposeBag);
}

}  // namespace tavrine
