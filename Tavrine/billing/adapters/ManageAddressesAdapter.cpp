/*
 * Backs the list of an organisation's billing addresses and, during order creation, the choice of
 * one of them. bind() waits for the form to be ready and opens the address stream; each list it
 * delivers goes through takeList, which restores selections, replaces the stored lists and asks
 * for a reload. The choice is kept as ids in activeItemIds, apart from the rows, and
 * chosenAddresses() matches those ids with the current list for both validation and the result
 * payload. The adapter must be owned by a shared_ptr before bind() is called.
 */
#include "Tavrine/billing/adapters/ManageAddressesAdapter.h"

#include "Tavrine/shared/TavrineLogger.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Section = ManageAddressesSection;
using Addresses = std::vector<BillingAddressViewModel>;

namespace {
// True for an empty string as well as for one of spaces, tabs and line breaks, since the search
// finds no other character in either.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

// The provider is copied into the base and moved into the member afterwards. Bases are initialised
// first, so moving it into the base would leave the member null.
ManageAddressesAdapter::ManageAddressesAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                               std::shared_ptr<BillingAddressProvider2> provider,
                                               std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                               std::shared_ptr<PermissionResolver> permissionResolver,
                                               std::shared_ptr<UpdateOrgWithStripeId> updateOrg,
                                               std::shared_ptr<const TavrineLogger> log)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), provider,
                       std::move(userSettingsProvider), std::move(permissionResolver),
                       std::make_shared<ActiveItemContainer>(std::set<std::string>{}, false)),
      billingAddressProvider(std::move(provider)),
      updateOrgWithStripeId(std::move(updateOrg)),
      logger(std::move(log)) {}

rx::Observable<Addresses> ManageAddressesAdapter::primaryQuery(bool forceRefresh) {
  // Without an organisation the stream stays silent. An empty list would instead read as an
  // organisation that has no addresses.
  if (isBlank(currentOrg.id)) return rx::Observable<Addresses>::never();
  DbQueryParams params;
  params.orgId = currentOrg.id;
  return billingAddressProvider->fetchEntities(params, forceRefresh);
}

void ManageAddressesAdapter::bind() {
  BaseViewAdapter2::bind();
  // The subscriptions live in the adapter's own disposeBag, so a strong pointer in their closures
  // would keep the adapter alive through itself.
  auto weak = std::weak_ptr<ManageAddressesAdapter>(std::static_pointer_cast<ManageAddressesAdapter>(shared_from_this()));
  // The first ready signal opens the stream, and the organisation id is read when that signal is
  // handled. Repeated equal lists are dropped before they can cause a reload.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) {
        auto self = weak.lock();
        if (!self || isBlank(self->currentOrg.id)) return rx::Observable<Addresses>::never();
        return self->billingAddressProvider->entityStreamOrgId(self->currentOrg.id)
            .distinctUntilChanged()
            .observeOn(self->networkScheduler);
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const Addresses& addresses) {
        if (auto self = weak.lock()) self->takeList(addresses);
      })
      .disposed(disposeBag);
  // Turns the loading flag into a message for the screen. The message hides when false arrives,
  // which is why didPerformTransaction sends false on success and on failure.
  loadingRelay->asObservable()
      .subscribe([weak](bool loading) {
        if (auto self = weak.lock()) self->loadingMessageRelay.accept(loading ? LoadingMessage::loading : LoadingMessage::hide);
      })
      .disposed(disposeBag);
}

// Example: the opener names "b" and the list is a, b, c. "b" becomes active and path {0, 1} is
// queued for restoring. With later lists the opener's set is empty, and "b" is found through
// activeItemIds instead.
void ManageAddressesAdapter::takeList(const Addresses& addresses) {
  // Selections to show again: the chosen ones, and the one the opener names.
  for (std::size_t p = 0; p < addresses.size(); ++p) {
    const IndexPath path{0, static_cast<int>(p)};
    if (activeItemIds->contains(addresses[p].id)) {
      indexPathsToRestoreSelections.insert(path);
      areSelectionsRestored = false;
    }
    if (previouslySelectedEntityIds.count(addresses[p].id)) {
      activeItemIds->add(addresses[p].id);
      indexPathsToRestoreSelections.insert(path);
      areSelectionsRestored = false;
    }
  }
  // The opener's choice is taken once.
  previouslySelectedEntityIds.clear();
  // Must come before validateForm() below, which looks for the chosen ids among the primary
  // entities.
  setPrimaryEntities(addresses);
  filteredEntityList = addresses;
  enableAddNewAddressButtonRelay.accept(addresses.empty() && canUserEditEntity);
  // A choice restored with the first list can complete the form without a tap, so validity is
  // worked out here too.
  if (isInitialLoad) {
    isInitialLoad = false;
    validateForm();
    reloadDataRelay.accept(false);
  } else {
    reloadDataRelay.accept(true);
  }
}

// Outside order creation the relay keeps its value. Within it, the form is complete once an active
// id matches a listed address.
void ManageAddressesAdapter::validateForm() {
  if (workflow_ != ViewWorkflow::orderCreation) return;
  validFormRelay.accept(ValidForm{!chosenAddresses().empty(), canUserEditEntity});
}

CreateNewViewModel ManageAddressesAdapter::createNewCard() const {
  return CreateNewViewModel{localized("create_a_new_address_title"), "icon_create_new",
                            localized("create_a_new_address_body"), EntityType::billingAddress, std::nullopt, false};
}

std::vector<platform::ui::AnyHashable> ManageAddressesAdapter::items(Section section) {
  std::vector<AnyHashable> rows;
  switch (section) {
    case Section::currentAddresses:
      for (const auto& a : filteredEntityList) rows.emplace_back(a);
      break;
    case Section::createNewAddress:
      // Tests the full list and not the filtered one, so a filter that hides every address doesn't
      // bring up the card.
      if (canUserEditEntity && workflow_ != ViewWorkflow::filterCreation && primaryEntities().empty())
        rows.emplace_back(createNewCard());
      break;
  }
  return rows;
}

std::string ManageAddressesAdapter::reuseIdentifier(IndexPath path) const {
  // Section 0 holds the addresses, as the paths built in takeList and selectItem also assume;
  // reordering the sections would break all three.
  return path.section == 0 ? "BillingAddressCell" : "CreateNewCCell";
}

bool ManageAddressesAdapter::canSelectItem(IndexPath) const { return workflow_ == ViewWorkflow::orderCreation; }

// Example: with a, b, c listed and "a" active, a tap on "c" first reports {0, 0} as not selected,
// then passes {0, 2} to the base. The loop has to run first, while activeItemIds still names the
// earlier choice. validateForm() comes last, so that it sees the ids after the base has handled
// the tap.
void ManageAddressesAdapter::selectItem(IndexPath path) {
  if (!canSelectItem(path)) return;
  // One address at a time: the card chosen before shows as not chosen.
  for (std::size_t i = 0; i < filteredEntityList.size(); ++i) {
    const auto& a = filteredEntityList[i];
    if (static_cast<int>(i) != path.item && activeItemIds->contains(a.id))
      selectionSubject.accept({IndexPath{0, static_cast<int>(i)}, false, SelectionStyle::userInitiated, false,
                               AnyHashable(a)});
  }
  BaseViewAdapter2::selectItem(path);
  validateForm();
}

// Reports the row as selected again and leaves activeItemIds and validity alone. A path outside
// the filtered list is ignored.
void ManageAddressesAdapter::deselectItem(IndexPath path) {
  // A choice stays until another card is chosen.
  if (path.item >= 0 && path.item < static_cast<int>(filteredEntityList.size()))
    selectionSubject.accept({path, true, SelectionStyle::programmatic, false, AnyHashable(filteredEntityList[path.item])});
}

std::vector<BillingAddressViewModel> ManageAddressesAdapter::chosenAddresses() const {
  Addresses chosen;
  // Walks the list and not the ids, so the result follows list order and an active id with no
  // listed address is left out.
  for (const auto& a : primaryEntities())
    if (activeItemIds->contains(a.id)) chosen.push_back(a);
  return chosen;
}

EntityPayload ManageAddressesAdapter::resultPayload(NavigationIntent intent) const {
  EntityPayload p;
  p.entityType = EntityType::billingAddress;
  p.transactionMode = TransactionMode::createOrUpdate;
  p.navigationIntent = intent;
  p.wizardStep = wizardStep;
  // Only a forward step carries the chosen addresses, filtering method and requester. Other
  // intents return just the type, mode, step and intent.
  if (intent == NavigationIntent::goForward) {
    for (const auto& a : chosenAddresses()) p.data.emplace_back(a);
    p.filteringMethod = filteringMethodRelay.value();
    p.requester = dataSelectionRequester;
  }
  return p;
}

void ManageAddressesAdapter::didPerformTransaction(const BillingAddressViewModel& address, TransactionMode mode,
                                                   NavigationIntent intent) {
  // In other workflows the call ends here, before the base is told of the change.
  if (workflow_ != ViewWorkflow::manageEntity) return;
  if (updateOrgWithStripeId) {
    auto weak = std::weak_ptr<ManageAddressesAdapter>(
        std::static_pointer_cast<ManageAddressesAdapter>(shared_from_this()));
    // Copied so that the failure message names the organisation the change was made for, even if
    // currentOrg differs by the time the error arrives.
    const std::string orgId = currentOrg.id;
    updateOrgWithStripeId
        ->obtainStripeIdAndSaveItToOrgIfNecessary(currentOrg, address, true, loadingRelay, true)
        .subscribe(
            [weak](const UpdateOrgWithStripeId::Result&) {
              if (auto self = weak.lock()) self->loadingRelay->accept(false);
            },
            [weak, orgId](std::exception_ptr error) {
              // If the adapter is gone by now, the failure is neither shown nor logged.
              auto self = weak.lock();
              if (!self) return;
              self->loadingRelay->accept(false);
              if (self->logger)
                self->logger->logEvent(LogEvent::billingAddressChangedButWeCouldnotSaveIt, error,
                                       "app was trying to save the change of address for organization: " + orgId,
                                       "modules/billing_address/adapter/ManageAddressesAdapter",
                                       "didFinishModifying(entity:transaction:with:)", __LINE__);
            })
        .disposed(disposeBag);
  }
  // Runs without waiting for the request above, so its failure doesn't hold back the base's
  // handling. It also runs when updateOrgWithStripeId is null.
  BaseViewAdapter2::didPerformTransaction(address, mode, intent);
}

ManageAddressesAdapter::~ManageAddressesAdapter() = default;

}  // namespace tavrine
