#pragma once
// The organisation's billing addresses as cards, for managing them or for
// choosing the one an order is billed to. While the organisation has none, a
// writer gets a create-new card (and the add button); as soon as one exists
// adding is off. Saves and deletions of the address form come in as payloads
// and are written through the provider; while managing, each change then
// refreshes the organisation's payment customer (its failures only logged).
// While choosing, at most one address is chosen and Next is valid once one is.
//
// Threads as BaseViewAdapter2. Create with std::make_shared.

#include <memory>

#include "Tavrine/billing/BillingAddressProvider2.h"
#include "Tavrine/billing/payment/UpdateOrgWithStripeId.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/lists/ListSections.h"


namespace tavrine {

class TavrineLogger;

class ManageAddressesAdapter
    : public BaseViewAdapter2<BillingAddressDbModel, BillingAddressViewModel, ManageAddressesSection> {
 public:
  ManageAddressesAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         std::shared_ptr<BillingAddressProvider2> provider,
                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                         std::shared_ptr<PermissionResolver> permissionResolver,
                         std::shared_ptr<UpdateOrgWithStripeId> updateOrgWithStripeId,
                         std::shared_ptr<const TavrineLogger> logger);
  ~ManageAddressesAdapter() override;

  const std::shared_ptr<BillingAddressProvider2> billingAddressProvider;
  const std::shared_ptr<UpdateOrgWithStripeId> updateOrgWithStripeId;
  const std::shared_ptr<const TavrineLogger> logger;
  const platform::rx::PublishRelay<bool> enableAddNewAddressButtonRelay;
  const std::shared_ptr<platform::rx::PublishRelay<bool>> loadingRelay =
      std::make_shared<platform::rx::PublishRelay<bool>>();
  // The form opens beside the list (set by the screen).
  bool editorInInspector = false;

  EntityType entityType() const override { return EntityType::billingAddress; }
  bool editsInInspectorOnMac() const override { return editorInInspector; }
  void bind() override;
  std::vector<AnyHashable> items(ManageAddressesSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  platform::rx::Observable<std::vector<BillingAddressViewModel>> primaryQuery(bool forceRefresh) override;
  bool canSelectItem(IndexPath path) const override;
  void selectItem(IndexPath path) override;
  void deselectItem(IndexPath path) override;
  void validateForm() override;
  void didPerformTransaction(const BillingAddressViewModel& address, TransactionMode mode,
                             NavigationIntent intent) override;

  // The loaded addresses that are chosen, in list order.
  std::vector<BillingAddressViewModel> chosenAddresses() const;
  // Next (goForward, with the chosen addresses) and Back (goBack, empty).
  EntityPayload resultPayload(NavigationIntent intent) const;
  void takeList(const std::vector<BillingAddressViewModel>& addresses);
  CreateNewViewModel createNewCard() const;
};

}  // namespace tavrine
