#pragma once
// The billing-address screens: the organisation's addresses as cards (to
// manage them, or to choose the one an order is billed to, with Next and
// Back), and the address form they open beside them or push, with its country
// picker, its save and its confirmed delete. The list writes what the form
// hands back. GUI thread only.

#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/billing/adapters/CreateAddressAdapter.h"
#include "Tavrine/billing/adapters/ManageAddressesAdapter.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

// Sends each country request of the form to a picker by the flag's latest value (a
// request waits while the flag has said nothing) and the picked countries back to the
// form. Requests and flag values are handled on `scheduler` (the GUI's, on a screen).
void routeCountryRequests(const std::shared_ptr<CreateAddressAdapter>& form, AddressCountryPickers pickers,
                          platform::rx::SchedulerPtr scheduler, platform::rx::DisposeBag& bag);

class CreateAddressViewController : public SettingsFormViewController {
  Q_OBJECT
 public:
  CreateAddressViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateAddressAdapter> form,
                              AddressCountryPickers countryPickers);
  const std::shared_ptr<CreateAddressAdapter> createAddressAdapter;
  ViewPurpose viewPurpose = ViewPurpose::create;
};

class ManageAddressesViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  ManageAddressesViewController(platform::rx::SchedulerPtr genericScheduler,
                                std::shared_ptr<ManageAddressesAdapter> adapter,
                                std::function<std::shared_ptr<CreateAddressViewController>()> createAddressVCFactory);
  const std::function<std::shared_ptr<CreateAddressViewController>()> createAddressVCFactory;
  const std::shared_ptr<ManageAddressesAdapter> manageAddressesAdapter;
  std::weak_ptr<CreateAddressViewController> inspectorVC;
  // Set by the order wizard: Next with the chosen address, Back with none.
  std::function<void(const EntityPayload&)> billingAddressObserver;

  void setWizardStep(WizardStep step) override;
  // The form for an address (none: a new one), reusing the open one.
  void showAddressForm(const std::optional<BillingAddressViewModel>& address);
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;
  void viewWillDismiss() override;
  void didSelectDone() override;
  void didSelectBack() override;

 protected:
  void loadView() override;

 private:
  void configureTitleAndButtons();
  bool choosing() const { return workflow == ViewWorkflow::orderCreation; }
};

}  // namespace tavrine
