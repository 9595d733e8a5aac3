#pragma once
// The settings form of the selected organisation: its name and its two
// organisation-wide settings. A changed name is reported at once on
// didChangeOrgNameRelay and brought to the payment customer before the
// organisation is written; a failed customer update is logged and the
// organisation written all the same. A successful write selects the saved
// organisation and asks the screen to close; a failed one is shown.
//
// Debug builds also show the payment-customer id, read-only: it is never
// typed into a stored organisation. The stored address is kept across saves.
//
// The form fields are edited on the main thread and read by the reloads of
// the generic scheduler: they sit behind a lock of their own. Create with
// std::make_shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class StripeCustomerIdProvider;
class TavrineLogger;
class TextEntryOptionsProvider;

class UpdateOrgAdapter : public BaseCreateEntityAdapter<OrganizationViewModel, UpdateOrgSection>,
                         public FormTextEntryDelegate,
                         public SwitchDelegate {
 public:
  using OrganizationSaver = BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

  static constexpr std::int64_t orgNameIdentifier = 93840;
  static constexpr std::int64_t stripeCustomerIdIdentifier = 93849;
  static constexpr const char* colorsSwitchId = "VJXN9Tuoa0KahvTeIc8C";
  static constexpr const char* countriesSwitchId = "HcKw1hD0TD3TFFVkezIO";

  UpdateOrgAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                   std::shared_ptr<PermissionResolver> permissionResolver,
                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                   std::shared_ptr<EntityIdGenerator> entityIdGenerator, std::shared_ptr<OrganizationSaver> orgProvider,
                   std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider,
                   std::shared_ptr<const TavrineLogger> tavrineLogger,
                   std::function<void(const OrganizationViewModel&)> saveSelectedOrganization, bool isDebugBuild,
                   std::shared_ptr<TextEntryOptionsProvider> textEntryOptionsProvider = nullptr);
  ~UpdateOrgAdapter() override;

  const std::shared_ptr<OrganizationSaver> orgProvider;
  const std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider;
  const std::shared_ptr<const TavrineLogger> tavrineLogger;
  const std::function<void(const OrganizationViewModel&)> saveSelectedOrganization;
  const bool isDebugBuild;
  // Held for the text rows, which use none of its options.
  const std::shared_ptr<TextEntryOptionsProvider> textEntryOptionsProvider;

  const platform::rx::PublishRelay<bool> didRequestToDismissView;
  const platform::rx::PublishRelay<std::string> didChangeOrgNameRelay;

  std::string formOrgName() const;
  std::string formStripeCustomerId() const;
  bool formTagsHaveColors() const;
  bool formAutomaticallyAddCountries() const;

  EntityType entityType() const override { return EntityType::organization; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(UpdateOrgSection::saveOrg), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(UpdateOrgSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  OrganizationViewModel buildEntity(bool markedDeleted) override;
  void saveEntity() override;

  virtual void configure(const OrganizationViewModel& organization);
  virtual void writeOrganization(const OrganizationViewModel& organization);

  void didChangeText(const std::string& text, std::int64_t identifier) override;
  void didToggleSwitch(bool isOn, const SwitchViewModel& viewModel) override;
  void didRequestLearnMore(const SwitchViewModel& viewModel) override;

 private:
  TextEntryViewModel textEntry(std::string text, std::string placeholder, std::int64_t identifier) const;
  SwitchViewModel switchRow(const char* id, const char* description, bool on, const char* footnote) const;

  mutable platform::Mutex fieldsMutex_;
  std::string formOrgName_ GUARDED_BY(fieldsMutex_);
  std::string formStripeCustomerId_ GUARDED_BY(fieldsMutex_);
  bool formTagsHaveColors_ GUARDED_BY(fieldsMutex_) = true;
  bool formAutomaticallyAddCountries_ GUARDED_BY(fieldsMutex_) = true;
};

}  // namespace tavrine
