#pragma once
// Makes sure an organisation has a payment customer and hands the backend
// the billing address just created, changed or deleted: asks the customer
// request when the organisation has no customer id or an address is given,
// writes a new id into the organisation record and, on request, stores the
// organisation as the selected one. Emits one (organisation, saved) pair:
// saved is true exactly when a new id was written, the organisation then the
// saved one. Every step runs on networkScheduler and holds the service
// weakly (a gone service: a stream that never emits). Keeps no state.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/shared/coded/LogEvent.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace tavrine {

class StripeCustomerIdProvider;

class UpdateOrgWithStripeId {
 public:
  virtual ~UpdateOrgWithStripeId() = default;
  using Result = std::pair<OrganizationViewModel, bool>;
  virtual platform::rx::Observable<Result> obtainStripeIdAndSaveItToOrgIfNecessary(
      const OrganizationViewModel& candidateOrg, const std::optional<BillingAddressViewModel>& billingAddress,
      bool failSilently, std::shared_ptr<platform::rx::PublishRelay<bool>> loadingRelay, bool saveOrgToUserSettings) = 0;
};

class UpdateOrgWithStripeIdImpl : public UpdateOrgWithStripeId,
                                  public std::enable_shared_from_this<UpdateOrgWithStripeIdImpl> {
 public:
  // The organisation provider's save and the user settings' selected-organisation save.
  using SaveOrganization = std::function<platform::rx::Single<OrganizationViewModel>(const OrganizationViewModel&)>;
  using SaveSelectedOrganization = std::function<void(const OrganizationViewModel&)>;
  using LogEventFunction = std::function<void(LogEvent, const std::string& context)>;

  UpdateOrgWithStripeIdImpl(std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider,
                            platform::rx::SchedulerPtr networkScheduler, SaveOrganization orgProvider,
                            SaveSelectedOrganization userSettingsProvider, LogEventFunction logEvent = {});

  platform::rx::Observable<Result> obtainStripeIdAndSaveItToOrgIfNecessary(
      const OrganizationViewModel& candidateOrg, const std::optional<BillingAddressViewModel>& billingAddress,
      bool failSilently, std::shared_ptr<platform::rx::PublishRelay<bool>> loadingRelay,
      bool saveOrgToUserSettings) override;

  const std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider;
  const platform::rx::SchedulerPtr networkScheduler;
  const SaveOrganization orgProvider;
  const SaveSelectedOrganization userSettingsProvider;
  const LogEventFunction logEvent;
};

}  // namespace tavrine
