/*
 * Runs each request as one stream of two stages that pass on a pair of organisation and flag. The
 * first stage decides whether the customer request is needed and returns a pair whose flag means
 * that a new id waits to be saved. The second saves such a pair and lets the others through, so at
 * the end the flag means that the save is done. The last step reads it in that sense before
 * storing the selected organisation.
 */
#include "Tavrine/billing/payment/UpdateOrgWithStripeId.h"

#include <stdexcept>

#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
using Result = UpdateOrgWithStripeId::Result;

UpdateOrgWithStripeIdImpl::UpdateOrgWithStripeIdImpl(std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider,
                                                     rx::SchedulerPtr networkScheduler, SaveOrganization orgProvider,
                                                     SaveSelectedOrganization userSettingsProvider,
                                                     LogEventFunction logEvent)
    : stripeCustomerIdProvider(std::move(stripeCustomerIdProvider)),
      networkScheduler(std::move(networkScheduler)),
      orgProvider(std::move(orgProvider)),
      userSettingsProvider(std::move(userSettingsProvider)),
      logEvent(logEvent ? std::move(logEvent) : [](LogEvent event, const std::string& context) {
        // The qualifier is needed: a bare logEvent here would name the constructor's parameter,
        // which this lambda does not capture.
        tavrine::logEvent(event, std::make_exception_ptr(std::runtime_error(context)), context, __FILE__, __func__,
                          __LINE__);
      }) {}

rx::Observable<Result> UpdateOrgWithStripeIdImpl::obtainStripeIdAndSaveItToOrgIfNecessary(
    const OrganizationViewModel& candidateOrg, const std::optional<BillingAddressViewModel>& billingAddress,
    bool failSilently, std::shared_ptr<rx::PublishRelay<bool>> loadingRelay, bool saveOrgToUserSettings) {
  // The service must be owned by a shared_ptr; otherwise this pointer is empty, every lock fails
  // and nothing is emitted.
  std::weak_ptr<UpdateOrgWithStripeIdImpl> weak = weak_from_this();
  const auto scheduler = networkScheduler;
  return rx::Observable<OrganizationViewModel>::just(candidateOrg)
      .observeOn(scheduler)
      .flatMap([weak, billingAddress, failSilently, loadingRelay, scheduler](const OrganizationViewModel& org) {
        auto self = weak.lock();
        if (!self) return rx::Observable<Result>::never();
        // An organisation with a customer needs the backend only to hand it an address.
        if (!isBlank(org.stripeCustomerId) && !billingAddress) return rx::Observable<Result>::just({org, false});
        if (loadingRelay) loadingRelay->accept(true);
        auto answer = self->stripeCustomerIdProvider->customerId(org, billingAddress).asObservable().observeOn(scheduler);
        // A swallowed failure becomes an empty id, which the blank check below turns into an
        // unsaved result. The save comes later in the chain, so its error reaches the subscriber
        // even with failSilently.
        if (failSilently) answer = answer.catchAndReturn(std::string());
        return answer.map([weak, org](const std::string& newId) -> Result {
          // With cus_1 on record, an answer of cus_1 or a blank one saves nothing, while cus_2 is
          // logged as a switch and saved; with no id on record, cus_2 is saved without the log
          // entry.
          if (isBlank(newId) || newId == org.stripeCustomerId) return {org, false};
          if (!isBlank(org.stripeCustomerId)) {
            if (auto self = weak.lock()) {
              // Ids of customers stay out of the logs; the organisation tells which record changed.
              self->logEvent(LogEvent::organizationSwitchedToAnotherCustomerId, "OrgId: " + org.id);
            }
          }
          return {org.withStripeCustomerId(newId, platform::docdb::Timestamp::now()), true};
        });
      })
      .flatMap([weak, scheduler](const Result& pair) {
        auto self = weak.lock();
        if (!self) return rx::Observable<Result>::never();
        if (!pair.second) return rx::Observable<Result>::just(pair).observeOn(scheduler);
        return self->orgProvider(pair.first)
            .asObservable()
            .observeOn(scheduler)
            .map([](const OrganizationViewModel& saved) { return Result{saved, true}; });
      })
      .doOnNext([weak, saveOrgToUserSettings](const Result& pair) {
        if (!pair.second || !saveOrgToUserSettings) return;
        // Runs after the save has succeeded and before the subscriber receives the pair.
        if (auto self = weak.lock()) self->userSettingsProvider(pair.first);
      });
}

}  // namespace tavrine
