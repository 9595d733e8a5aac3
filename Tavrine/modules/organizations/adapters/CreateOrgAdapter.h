#pragma once
// The form that names a new organisation. During account set-up it creates
// the organisation itself: a payment customer is asked for (a failure leaves
// the id empty), the organisation is saved (the provider also writes the
// creator's owner membership) and selected, and an empty payload with the
// wizard step createOrganization reports the end. In any other workflow it
// only hands the built organisation back on entityModificationRelay.
//
// The form fields are edited on the main thread and read by the reloads of
// the generic scheduler: they sit behind a lock of their own. Create with
// std::make_shared.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "platform/sync/Mutex.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class PhoneNumberPresenter;
class StripeCustomerIdProvider;

class CreateOrgAdapter : public BaseCreateEntityAdapter<OrganizationViewModel, CreateOrgSection>,
                         public EntityNameDelegate,
                         public FooterInteractionDelegate {
 public:
  using OrganizationSaver = BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

  // `organizationProvider` saves a new organisation with its owner membership
  // (OrganizationProvider2 does).
  CreateOrgAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                   std::shared_ptr<PermissionResolver> permissionResolver,
                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                   std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                   std::shared_ptr<OrganizationSaver> organizationProvider,
                   std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter,
                   std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider,
                   std::function<void(const OrganizationViewModel&)> saveSelectedOrganization);
  ~CreateOrgAdapter() override;

  const std::shared_ptr<OrganizationSaver> organizationProvider;
  const std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter;
  const std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider;
  const std::function<void(const OrganizationViewModel&)> saveSelectedOrganization;

  std::string formOrgName() const;
  std::string formStripeCustomerId() const;
  OrganizationViewModel formOrganization() const;

  EntityType entityType() const override { return EntityType::organization; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateOrgSection::saveOrg), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(CreateOrgSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void saveEntity() override;

  // Without an organisation nothing changes; with one the form edits it.
  virtual void configure(const std::optional<OrganizationViewModel>& organization);
  // One clock reading serves the whole build; the name is trimmed.
  virtual OrganizationViewModel buildOrganization(bool markedDeleted);
  virtual void saveDuringAccountSetup(const OrganizationViewModel& organization);

  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didTapOnCallout(const FooterViewModel& viewModel) override;

 private:
  FooterViewModel footer(const std::string& callout) const;

  mutable platform::Mutex fieldsMutex_;
  std::string formOrgName_ GUARDED_BY(fieldsMutex_);
  std::string formStripeCustomerId_ GUARDED_BY(fieldsMutex_);
  OrganizationViewModel formOrganization_ GUARDED_BY(fieldsMutex_) = OrganizationViewModel::initEmpty();
};

}  // namespace tavrine
