/*
 * Turns an organisation form's state into rows for five sections, and on saving into an
 * organisation record. A typed name is stored and validated, and the result is published before
 * the save row is rebuilt from it. Giving the form an existing organisation fills the fields and
 * switches it to update, which decides what the built record keeps. In account set-up the record
 * gets a customer id if possible and is saved here; otherwise it is reported to the base class.
 * The three form fields share one mutex and are read through getters that return copies.
 */
#include "Tavrine/modules/organizations/adapters/CreateOrgAdapter.h"

#include <cstdlib>

#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

namespace {

// The text, a space and the learn-more link, marked as a link.
AttributedText withLearnMore(const std::string& text) {
  // The link begins one place after the text, past the joining space: with a text of 20 bytes the
  // run starts at 21. Start and length are std::string sizes, so they count bytes and not letters,
  // and they must be taken from the same strings that are joined.
  const std::string link = localized("common_learn_more");
  AttributedText out(text + " " + link);
  out.runs.push_back({text.size() + 1, link.size(), "link", "learnMore"});
  return out;
}

}  // namespace

// The base class takes the first five arguments and the rest stay here. Nothing is subscribed yet:
// bindForm() needs shared_from_this(), which works only once a shared_ptr owns the adapter.
CreateOrgAdapter::CreateOrgAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                   std::shared_ptr<PermissionResolver> permissionResolver,
                                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                   std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                   std::shared_ptr<OrganizationSaver> organizationProvider,
                                   std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter,
                                   std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider,
                                   std::function<void(const OrganizationViewModel&)> saveSelectedOrganization)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      organizationProvider(std::move(organizationProvider)),
      phoneNumberPresenter(std::move(phoneNumberPresenter)),
      stripeCustomerIdProvider(std::move(stripeCustomerIdProvider)),
      saveSelectedOrganization(std::move(saveSelectedOrganization)) {}

// Returns a copy made under the lock, so the caller can use the name while another thread changes
// the field. Code that already holds fieldsMutex_ must not call it, as it would ask for the same
// lock again.
std::string CreateOrgAdapter::formOrgName() const {
  platform::MutexLock lock(fieldsMutex_);
  return formOrgName_;
}

std::string CreateOrgAdapter::formStripeCustomerId() const {
  platform::MutexLock lock(fieldsMutex_);
  return formStripeCustomerId_;
}

OrganizationViewModel CreateOrgAdapter::formOrganization() const {
  platform::MutexLock lock(fieldsMutex_);
  return formOrganization_;
}

void CreateOrgAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // A user in account set-up has no selected organisation or project yet, so
  // the base never signals readiness: the form needs neither.
  setCanUserEditEntity(true);
  // The subscription lives in the adapter's own disposeBag. A strong pointer in its callback would
  // keep the adapter alive through itself, so the callback holds a weak one and does nothing once
  // the adapter is gone.
  std::weak_ptr<CreateOrgAdapter> weak = std::static_pointer_cast<CreateOrgAdapter>(shared_from_this());
  userSettingsProvider->signedInUser()
      .observeOn(genericScheduler)
      .subscribe([weak](const UserViewModel& user) {
        auto self = weak.lock();
        if (!self) return;
        // Stored before the reload is asked for, because the explanation row picks its text by
        // whether this user is anonymous.
        self->setSignedInUser(user);
        self->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
}

FooterViewModel CreateOrgAdapter::footer(const std::string& callout) const {
  FooterViewModel model;
  model.callout = callout;
  model.shouldIncludeTopAndBottomPadding = true;
  model.ignoreWidthToTakeAllAvailableSpace = false;
  model.viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
  return model;
}

// An empty list means that the section shows no row. The form can thus keep its five sections in
// place and drop a row by mode, workflow or user.
std::vector<platform::ui::AnyHashable> CreateOrgAdapter::items(CreateOrgSection section) {
  switch (section) {
    case CreateOrgSection::orgNameTitle: {
      HeaderWithTitleViewModel header;
      header.titleText = localized("title_organization_name");
      header.referencingSection = -1;
      return {AnyHashable(header)};
    }
    case CreateOrgSection::orgNameTextField: {
      EntityNameViewModel row;
      row.name = formOrgName();
      row.purpose = TextFieldPurpose::name;
      row.userInteractionStatus = UserInteractionStatus::interactionEnabled;
      return {AnyHashable(row)};
    }
    case CreateOrgSection::createOrgExplanation: {
      if (workflow() != ViewWorkflow::accountSetup) return {};
      // An anonymous user gets plain text; others get a text ending in the learn-more link, held
      // in clickableCallout.
      if (signedInUser().isAnonymous)
        return {AnyHashable(footer(localized("why_create_an_organization_for_anonymous_user")))};
      FooterViewModel model = footer("");
      model.clickableCallout = withLearnMore(localized("why_create_an_organization"));
      return {AnyHashable(model)};
    }
    case CreateOrgSection::saveOrg: {
      if (!canUserEditEntity() || runningInMac) return {};
      const ValidForm valid = validFormRelay().value();
      EntitySaveViewModel save;
      save.saveButtonText = localized("common_save");
      // Reads the last published validity and does not check the name again, so the row is no
      // newer than the last validateForm().
      save.isSaveEnabled = valid.isFormValid && valid.canUserEditEntity;
      save.purpose = TransactionMode::createOrUpdate;
      return {AnyHashable(save)};
    }
    case CreateOrgSection::cannotDeleteOrgFooter:
      if (!canUserEditEntity() || transactionMode() != TransactionMode::update) return {};
      return {AnyHashable(footer(localized("why_cannot_delete_organization")))};
  }
  // Reached only by a value outside the named sections, which gives no rows. reuseIdentifier() is
  // stricter and stops the program for such a section.
  return {};
}

// Each name must suit the model that items() builds for the same section: the name field's
// EntityNameViewModel goes with EntityNameCCell, and both explanations are footers and share one
// cell. A new section needs a case in both methods.
std::string CreateOrgAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<CreateOrgSection>(path.section)) {
    case CreateOrgSection::orgNameTitle:
      return "HeaderCCell";
    case CreateOrgSection::orgNameTextField:
      return "EntityNameCCell";
    case CreateOrgSection::createOrgExplanation:
    case CreateOrgSection::cannotDeleteOrgFooter:
      return "FooterCCell";
    case CreateOrgSection::saveOrg:
      return "EntitySaveCCell";
  }
  std::abort();  // the form has five sections
}

// A name of blanks only would be stored empty (the built name is trimmed), so
// it does not count as a name.
void CreateOrgAdapter::validateForm() {
  // Published first, because refreshing the save row calls for its items again and these read the
  // published value. The other way round, the button would lag one keystroke behind.
  publishValidity(isNotBlank(formOrgName()));
  refreshSectionItems(CreateOrgSection::saveOrg);
}

void CreateOrgAdapter::configure(const std::optional<OrganizationViewModel>& organization) {
  // Without an organisation the fields and the transaction mode stay as they are.
  if (!organization) return;
  {
    // The three fields change under one lock, so no reader sees the new organisation half written.
    // The block ends the lock before setTransactionMode() is called. The name is also kept on its
    // own, because typing changes that copy while formOrganization_ stays as it was given.
    platform::MutexLock lock(fieldsMutex_);
    formOrgName_ = organization->name;
    formStripeCustomerId_ = organization->stripeCustomerId;
    formOrganization_ = *organization;
  }
  setTransactionMode(TransactionMode::update);
}

OrganizationViewModel CreateOrgAdapter::buildOrganization(bool markedDeleted) {
  // Taken once, so a new organisation has exactly the same creation and modification date.
  const auto now = platform::docdb::Timestamp::now();
  const bool creating = transactionMode() == TransactionMode::create;
  const OrganizationViewModel edited = formOrganization();
  const UserViewModel user = signedInUser();
  OrganizationViewModel built = OrganizationViewModel::initEmpty();
  if (!creating) built = edited;  // keeps the stored address and settings
  // A new record gets a fresh id, while an edited one keeps its own, as well as its creator and
  // creation date below. With a new id the save would make a second organisation instead of
  // changing the first.
  built.id = creating ? entityIdGenerator->newDocumentId() : edited.id;
  built.name = std::string(trimmingWhiteSpaceAndNewlines(formOrgName()));
  built.stripeCustomerId = formStripeCustomerId();
  built.highlightedText = {};
  if (creating) {
    built.address.reset();
    built.tagsHaveColors = true;
    built.automaticallyAddCountries = true;
  }
  built.modifiedDate = now;
  built.creationDate = creating ? now : edited.creationDate;
  built.createdBy = creating ? user.id : edited.createdBy;
  built.modifiedBy = user.id;
  // Deletion is a mark on the record, which is otherwise built as for a save; saveEntity() passes
  // false.
  built.isDeleted = markedDeleted;
  return built;
}

void CreateOrgAdapter::saveEntity() {
  const OrganizationViewModel organization = buildOrganization(false);
  if (workflow() == ViewWorkflow::accountSetup) {
    saveDuringAccountSetup(organization);
    return;
  }
  reportSavedEntity(organization);
}

void CreateOrgAdapter::saveDuringAccountSetup(const OrganizationViewModel& organization) {
  loadingIndicator.accept(LoadingMessage::loading);
  std::weak_ptr<CreateOrgAdapter> weak = std::static_pointer_cast<CreateOrgAdapter>(shared_from_this());
  // A failure to get a customer id is turned into an empty id before the save begins, so it does
  // not stop the set-up. As the catch stands ahead of flatMap, a failure of the save itself is not
  // swallowed and still reaches the error handler at the end.
  stripeCustomerIdProvider->customerId(organization, std::nullopt)
      .observeOn(networkScheduler)
      .catchAndReturn(std::string())
      .flatMap([weak, organization](const std::string& customerId) -> rx::Single<OrganizationViewModel> {
        auto self = weak.lock();
        // With the adapter gone nothing is saved, and the chain ends in neither success nor error.
        if (!self) return rx::Single<OrganizationViewModel>::never();
        const OrganizationViewModel withCustomer =
            isBlank(customerId) ? organization : organization.withStripeCustomerId(customerId, organization.creationDate);
        return self->organizationProvider->save(withCustomer).observeOn(self->networkScheduler);
      })
      .doOnSuccess([weak](const OrganizationViewModel& saved) {
        auto self = weak.lock();
        // Runs before the result moves to genericScheduler, so the organisation is already stored
        // as the selected one when the next step is announced. The function may be unset, and
        // calling an empty std::function would throw.
        if (self && self->workflow() == ViewWorkflow::accountSetup && self->saveSelectedOrganization)
          self->saveSelectedOrganization(saved);
      })
      .observeOn(genericScheduler)
      .subscribe(
          [weak](const OrganizationViewModel&) {
            auto self = weak.lock();
            if (!self) return;
            // Tells which step is done and for what kind of entity, but does not carry the
            // organisation itself.
            EntityPayload payload;
            payload.entityType = EntityType::organization;
            payload.wizardStep = WizardStep::createOrganization;
            payload.transactionMode = TransactionMode::createOrUpdate;
            self->entityModificationRelay.accept(payload);
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingIndicator.accept(LoadingMessage::hide);
            self->errorAlert.accept(error);
          })
      .disposed(disposeBag);
}

void CreateOrgAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  {
    // The lock is released before validateForm(), which reads the name through formOrgName() and
    // so takes the same mutex.
    platform::MutexLock lock(fieldsMutex_);
    formOrgName_ = text;
  }
  validateForm();
}

void CreateOrgAdapter::didTapOnCallout(const FooterViewModel&) {
  // Finds the words by which the learn-more text names the user: a guest title for an anonymous
  // user, otherwise the email, and the phone number if the email is blank. The order matters,
  // since an anonymous user is named as a guest whatever the other fields hold.
  const UserViewModel user = signedInUser();
  std::string contact;
  if (user.isAnonymous)
    contact = localized("title_guest_user");
  else if (isBlank(user.email))
    contact = phoneNumberPresenter->presentablePhoneNumber(user.phoneNumber);
  else
    contact = user.email;
  infoAlert.accept(InfoAlert{localized("common_learn_more"),
                             platform::strings::localizedFormat("why_create_an_organization_learn_more", {contact}),
                             std::nullopt});
}

CreateOrgAdapter::~CreateOrgAdapter() = default;

}  // namespace tavrine
