/*
 * Runs the settings form of the selected organisation. Once the form is ready, its fields are
 * filled from that organisation; edits change the fields, and the rows are built from them on
 * request. Saving lays the fields over the registered organisation and, after a rename, contacts
 * the payment customer before writing. The fields are shared between the screen and the schedulers
 * and are guarded by fieldsMutex_. Callbacks hold the adapter weakly, so it must be owned by a
 * shared_ptr, and they do nothing once it is gone.
 */
#include "Tavrine/modules/organizations/adapters/UpdateOrgAdapter.h"

#include <cstdlib>

#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

// Parameters share the names of the members and are moved from, so a constructor body must not
// read them. The logger and the selection callback may be empty and are checked before use; the
// two providers are used unchecked.
UpdateOrgAdapter::UpdateOrgAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                   std::shared_ptr<PermissionResolver> permissionResolver,
                                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                   std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                   std::shared_ptr<OrganizationSaver> orgProvider,
                                   std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider,
                                   std::shared_ptr<const TavrineLogger> tavrineLogger,
                                   std::function<void(const OrganizationViewModel&)> saveSelectedOrganization,
                                   bool isDebugBuild, std::shared_ptr<TextEntryOptionsProvider> textEntryOptions)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      orgProvider(std::move(orgProvider)),
      stripeCustomerIdProvider(std::move(stripeCustomerIdProvider)),
      tavrineLogger(std::move(tavrineLogger)),
      saveSelectedOrganization(std::move(saveSelectedOrganization)),
      isDebugBuild(isDebugBuild),
      textEntryOptionsProvider(std::move(textEntryOptions)) {}

// Returns a copy made under the lock, so the caller can use it while another thread changes the
// field. The other field getters work the same way.
std::string UpdateOrgAdapter::formOrgName() const {
  platform::MutexLock lock(fieldsMutex_);
  return formOrgName_;
}
std::string UpdateOrgAdapter::formStripeCustomerId() const {
  platform::MutexLock lock(fieldsMutex_);
  return formStripeCustomerId_;
}
bool UpdateOrgAdapter::formTagsHaveColors() const {
  platform::MutexLock lock(fieldsMutex_);
  return formTagsHaveColors_;
}
bool UpdateOrgAdapter::formAutomaticallyAddCountries() const {
  platform::MutexLock lock(fieldsMutex_);
  return formAutomaticallyAddCountries_;
}

void UpdateOrgAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  std::weak_ptr<UpdateOrgAdapter> weak = std::static_pointer_cast<UpdateOrgAdapter>(shared_from_this());
  // take(1) fills the form once; a later ready signal would otherwise overwrite what the user has
  // typed. The weak pointer avoids a cycle, as disposeBag belongs to the adapter and holds this
  // subscription.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .subscribe([weak](rx::Unit) {
        auto self = weak.lock();
        if (!self) return;
        // The order matters: validation reads the name that configure() has just set, and the
        // reload then draws rows from filled fields and a current validity.
        self->configure(self->currentOrg());
        self->validateForm();
        self->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
}

// The registered organisation is the base that buildEntity() copies and the name that saveEntity()
// compares with. The update mode set at the end is needed as well, because without it no rename
// would be recognised.
void UpdateOrgAdapter::configure(const OrganizationViewModel& organization) {
  setRegisteredEntity(organization);
  {
    platform::MutexLock lock(fieldsMutex_);
    formOrgName_ = organization.name;
    formStripeCustomerId_ = organization.stripeCustomerId;
    formTagsHaveColors_ = organization.tagsHaveColors;
    formAutomaticallyAddCountries_ = organization.automaticallyAddCountries;
  }
  setTransactionMode(TransactionMode::update);
}

// Capitalisation, correction and spell checking are turned off so that names and ids stay exactly
// as typed.
TextEntryViewModel UpdateOrgAdapter::textEntry(std::string text, std::string placeholder,
                                               std::int64_t identifier) const {
  TextEntryViewModel row;
  row.text = std::move(text);
  row.placeholder = std::move(placeholder);
  row.identifier = identifier;
  row.keyboardType = KeyboardType::standard;
  row.returnKeyType = ReturnKeyType::done;
  row.autocapitalizationType = AutocapitalizationType::none;
  row.autocorrectionType = TriState::no;
  row.spellCheckingType = TriState::no;
  return row;
}

// `description` and `footnote` are localisation keys, while `id` is passed on as it is for
// didToggleSwitch() to compare. Whether the switch can be used is decided when the row is built.
SwitchViewModel UpdateOrgAdapter::switchRow(const char* id, const char* description, bool on,
                                            const char* footnote) const {
  return SwitchViewModel{id, localized(description), on, localized(footnote), userInteractionStatusForEntity()};
}

// Rows are built anew from the current fields on each call. A section that does not apply returns
// an empty list.
std::vector<platform::ui::AnyHashable> UpdateOrgAdapter::items(UpdateOrgSection section) {
  switch (section) {
    case UpdateOrgSection::orgName:
      return {AnyHashable(textEntry(formOrgName(), localized("title_organization_name"), orgNameIdentifier))};
    case UpdateOrgSection::stripeCustomerId: {
      if (!isDebugBuild) return {};
      auto row = textEntry(formStripeCustomerId(), "Stripe Customer Id", stripeCustomerIdIdentifier);
      // Shown for information only; didChangeText() ignores this identifier too, so the id cannot
      // be changed through the form.
      row.userInteractionEnabled = false;
      return {AnyHashable(row)};
    }
    case UpdateOrgSection::allowTaggingWithColors:
      return {AnyHashable(switchRow(colorsSwitchId, "tags_should_display_colors", formTagsHaveColors(),
                                    "tags_will_diplay_colors_description"))};
    case UpdateOrgSection::automaticallyAddCountries:
      return {AnyHashable(switchRow(countriesSwitchId, "automatically_add_countries",
                                    formAutomaticallyAddCountries(), "automatically_add_countries_description"))};
    case UpdateOrgSection::saveOrg: {
      if (runningInMac) return {};
      const ValidForm valid = validFormRelay().value();
      EntitySaveViewModel save;
      save.saveButtonText = localized("common_save");
      // Both conditions are needed: a valid name does not enable saving for a user who may not
      // edit, nor does the right to edit with a blank name.
      save.isSaveEnabled = valid.isFormValid && valid.canUserEditEntity;
      save.purpose = TransactionMode::createOrUpdate;
      return {AnyHashable(save)};
    }
  }
  return {};
}

// Both text rows share one cell type and so do both switches. A section number outside the enum
// ends the program, unlike items(), which returns nothing for it.
std::string UpdateOrgAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<UpdateOrgSection>(path.section)) {
    case UpdateOrgSection::orgName:
    case UpdateOrgSection::stripeCustomerId:
      return "FreeFormCCell";
    case UpdateOrgSection::allowTaggingWithColors:
    case UpdateOrgSection::automaticallyAddCountries:
      return "SwitchCell";
    case UpdateOrgSection::saveOrg:
      return "EntitySaveCCell";
  }
  std::abort();  // the form has five sections
}

// Only the name can be invalid. The validity is published before the save row is refreshed,
// because that row reads it from validFormRelay().
void UpdateOrgAdapter::validateForm() {
  publishValidity(isNotBlank(formOrgName()));
  refreshSectionItems(UpdateOrgSection::saveOrg);
}

// The name is taken over untrimmed, so " Acme " is built with its blanks. All four fields are
// copied under one lock, so an edit on another thread cannot fall between them.
OrganizationViewModel UpdateOrgAdapter::buildEntity(bool markedDeleted) {
  const OrganizationViewModel registered = registeredEntity();
  OrganizationViewModel built = registered;  // id, creation, creator and the stored address stay
  {
    platform::MutexLock lock(fieldsMutex_);
    built.name = formOrgName_;
    built.stripeCustomerId = formStripeCustomerId_;
    built.tagsHaveColors = formTagsHaveColors_;
    built.automaticallyAddCountries = formAutomaticallyAddCountries_;
  }
  // Rows show the highlighted text in preference to the name, so a leftover from a search would
  // keep displaying the old name after a rename.
  built.highlightedText = {};
  built.modifiedDate = platform::docdb::Timestamp::now();
  built.modifiedBy = signedInUser().id;
  built.isDeleted = markedDeleted;
  return built;
}

// Takes one of three ways: a direct write when the name is unchanged, a rename without a customer,
// or a rename that contacts the customer first. The entity is built once, so all steps use the
// same name and modification date.
void UpdateOrgAdapter::saveEntity() {
  const OrganizationViewModel built = buildEntity(false);
  const OrganizationViewModel registered = registeredEntity();
  // The comparison is exact: changing "Acme" to " Acme " is a rename, while flipping a switch is
  // not. An organisation without an id is never treated as renamed.
  const bool renamed =
      transactionMode() == TransactionMode::update && !registered.id.empty() && built.name != registered.name;
  if (!renamed) {
    writeOrganization(built);
    return;
  }
  // Announced before the write starts, so listeners hear of the new name even if the write fails
  // afterwards.
  didChangeOrgNameRelay.accept(built.name);
  // Without a customer there is nothing to rename; asking would create one
  // whose id is then dropped.
  if (built.stripeCustomerId.empty()) {
    writeOrganization(built);
    return;
  }
  loadingIndicator.accept(LoadingMessage::loading);
  std::weak_ptr<UpdateOrgAdapter> weak = std::static_pointer_cast<UpdateOrgAdapter>(shared_from_this());
  // Shared by the success and the error callback, since the organisation is written in either
  // case. It holds its own copy of the entity, so edits made during the request do not get into
  // this write.
  auto written = [weak, built] {
    auto self = weak.lock();
    if (!self) return;
    self->writeOrganization(built);
    self->loadingIndicator.accept(LoadingMessage::hide);
  };
  // The returned id is ignored because the entity already carries one. No billing address is
  // passed.
  stripeCustomerIdProvider->customerId(built, std::nullopt)
      .observeOn(networkScheduler)
      .subscribe([written](const std::string&) { written(); },
                 [weak, written](std::exception_ptr error) {
                   // A failed customer update is logged, if there is a logger, but is not shown to
                   // the user; the rename is still stored.
                   auto self = weak.lock();
                   if (!self) return;
                   if (self->tavrineLogger)
                     self->tavrineLogger->logEvent(LogEvent::failedToUpdateCustomerInfoInStripe, error,
                                                   "we were trying to update org name after a change", TAVRINE_HERE);
                   written();
                 })
      .disposed(disposeBag);
}

// On success the organisation returned by the provider is made the selected one before the view is
// asked to close. On failure the form stays open with its input. The registered organisation is
// not changed here, so a retry is compared with the old name and counts as a rename again.
void UpdateOrgAdapter::writeOrganization(const OrganizationViewModel& organization) {
  std::weak_ptr<UpdateOrgAdapter> weak = std::static_pointer_cast<UpdateOrgAdapter>(shared_from_this());
  orgProvider->save(organization)
      .observeOn(genericScheduler)
      .subscribe(
          [weak](const OrganizationViewModel& saved) {
            auto self = weak.lock();
            if (!self) return;
            if (self->saveSelectedOrganization) self->saveSelectedOrganization(saved);
            self->didRequestToDismissView.accept(true);
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            // Needed for a write that fails while the indicator is showing.
            self->loadingIndicator.accept(LoadingMessage::hide);
            self->errorAlert.accept(error);
          })
      .disposed(disposeBag);
}

// The lock ends before validateForm(), which takes the same mutex again through formOrgName().
// Text for other identifiers changes no field.
void UpdateOrgAdapter::didChangeText(const std::string& text, std::int64_t identifier) {
  if (identifier == orgNameIdentifier) {
    platform::MutexLock lock(fieldsMutex_);
    formOrgName_ = text;
  }
  validateForm();
}

// An unknown id changes nothing. No validation follows, as the validity depends on the name alone.
void UpdateOrgAdapter::didToggleSwitch(bool isOn, const SwitchViewModel& viewModel) {
  platform::MutexLock lock(fieldsMutex_);
  if (viewModel.id == colorsSwitchId)
    formTagsHaveColors_ = isOn;
  else if (viewModel.id == countriesSwitchId)
    formAutomaticallyAddCountries_ = isOn;
}

// Uses the texts of the row itself, which switchRow() has already localised.
void UpdateOrgAdapter::didRequestLearnMore(const SwitchViewModel& viewModel) {
  infoAlert.accept(InfoAlert{viewModel.switchDescription, viewModel.switchFootnote, std::nullopt});
}

UpdateOrgAdapter::~UpdateOrgAdapter() = default;

}  // namespace tavrine
