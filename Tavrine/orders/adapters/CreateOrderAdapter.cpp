/*
 * Drives the wizard that composes a translation order. bind, called once a shared_ptr owns the
 * object, waits for user, organisation and project, loads the keys and fills the step list;
 * screens then send payloads through selectedEntitySubject, and handleStepEvent stores their data,
 * marks the step and picks the next screen. build joins the collected choices into an order, to be
 * quoted or placed. mutex_ guards the state these paths share, and relays fire after it is
 * released, since subscribers may take it again. An order resumed as owed stays as recorded, apart
 * from its payment method and deleted flag.
 */
#include "Tavrine/orders/adapters/CreateOrderAdapter.h"

#include <random>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/KeysInScope.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::strings::localizedFormat;
using platform::ui::AnyHashable;

namespace {
// build names a user with this id as not available, as it does for an anonymous user.
constexpr const char* kPlaceholderUserId = "PKfZ1wXAcPYfdh5IAkiX";
bool isBlankOrderText(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

CreateOrderAdapter::CreateOrderAdapter(Dependencies dependencies) : d(std::move(dependencies)) {}

std::string CreateOrderAdapter::newConfirmationCode() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<int> pick(0, 33);
  std::string code;
  for (int i = 0; i < 8; ++i) code += kAlphabet[pick(random)];
  return code;
}

// ---- reads

std::vector<KnownLanguage> CreateOrderAdapter::requestedLanguages() const {
  platform::MutexLock lock(mutex_);
  return requestedLanguages_;
}
OrderAddonsAndProjectBrief CreateOrderAdapter::selectedOrderAddons() const {
  platform::MutexLock lock(mutex_);
  return addons_;
}
OrderViewModel CreateOrderAdapter::formOrder() const {
  platform::MutexLock lock(mutex_);
  return formOrder_;
}
std::optional<BillingAddressViewModel> CreateOrderAdapter::selectedAddress() const {
  platform::MutexLock lock(mutex_);
  return selectedAddress_;
}
std::optional<PaymentMethodViewModel> CreateOrderAdapter::selectedPaymentMethod() const {
  platform::MutexLock lock(mutex_);
  return selectedPaymentMethod_;
}
std::vector<TranslationKeyViewModel> CreateOrderAdapter::inScopeKeys() const {
  platform::MutexLock lock(mutex_);
  return inScopeKeys_;
}
OrganizationViewModel CreateOrderAdapter::currentOrg() const {
  platform::MutexLock lock(mutex_);
  return currentOrg_;
}
std::optional<WizardStep> CreateOrderAdapter::highlightedStep() const {
  platform::MutexLock lock(mutex_);
  return highlighted_;
}
std::vector<WizardStep> CreateOrderAdapter::availableWizardSteps() const {
  platform::MutexLock lock(mutex_);
  return steps_;
}
bool CreateOrderAdapter::isComplete(WizardStep step) const {
  platform::MutexLock lock(mutex_);
  auto it = completion_.find(step);
  return it != completion_.end() && it->second;
}

// ---- bindings

void CreateOrderAdapter::bind() {
  // Callbacks hold a weak pointer because the subscriptions sit in this object's own disposeBag; a
  // strong one would keep the object alive through a cycle. weak_from_this gives an empty pointer
  // until a shared_ptr owns the object, and then the callbacks would do nothing, so bind cannot be
  // called from the constructor.
  std::weak_ptr<CreateOrderAdapter> weak = weak_from_this();
  auto settings = d.userSettingsProvider;
  // The scope: the form is ready once the user, organisation and project are known.
  rx::combineLatest(settings->signedInUser(), settings->selectedOrganization(), settings->selectedProject())
      .observeOn(d.genericScheduler)
      .subscribe([weak](const std::tuple<UserViewModel, OrganizationViewModel, ProjectViewModel>& scope) {
        auto self = weak.lock();
        if (!self) return;
        {
          // Stored in an inner block so that the lock is gone before formReady_ fires, whose
          // subscribers lock mutex_ themselves.
          platform::MutexLock lock(self->mutex_);
          self->signedInUser_ = std::get<0>(scope);
          self->currentOrg_ = std::get<1>(scope);
          self->currentProject_ = std::get<2>(scope);
        }
        self->formReady_.onNext(rx::Unit{});
      })
      .disposed(disposeBag);
  // A new order for each ready form.
  formReady_.asObservable()
      .subscribe([weak](rx::Unit) {
        auto self = weak.lock();
        if (!self) return;
        const std::string id = self->d.newDocumentId ? self->d.newDocumentId() : std::string();
        platform::MutexLock lock(self->mutex_);
        if (self->owed_) return;  // the recorded order stays the one paid for
        self->formOrder_ = OrderViewModel::makeEmpty(id);
      })
      .disposed(disposeBag);
  // Keys and milestones, taken up once the filters page has loaded.
  using Keys = std::vector<TranslationKeyViewModel>;
  using Milestones = std::vector<MilestoneViewModel>;
  auto network = d.networkScheduler;
  formReady_.asObservable()
      .flatMapLatest([weak, network](rx::Unit) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::tuple<Keys, Milestones, bool>>::never();
        ProjectViewModel project;
        OrganizationViewModel org;
        {
          platform::MutexLock lock(self->mutex_);
          project = self->currentProject_;
          org = self->currentOrg_;
        }
        // Emits nothing until keys, milestones and the first-screen signal have each delivered
        // once; the signal's value is not looked at. flatMapLatest drops this subscription when
        // the form becomes ready again, so later deliveries for an earlier project are not taken
        // up.
        return rx::combineLatest(self->d.keysWithAttributes(project.id, org.id), self->d.milestones(project.id),
                                 self->didFirstScreenLoadSubject.asObservable())
            .observeOn(network);
      })
      .subscribe([weak](const std::tuple<Keys, Milestones, bool>& loaded) {
        auto self = weak.lock();
        if (!self) return;
        {
          platform::MutexLock lock(self->mutex_);
          self->allKeys_ = std::get<0>(loaded);
          self->milestones_ = std::get<1>(loaded);
        }
        self->isReadyForFiltering_.accept(true);
        self->d.genericScheduler->schedule([weak] {
          auto self = weak.lock();
          if (!self) return;
          std::size_t count;
          {
            platform::MutexLock lock(self->mutex_);
            self->inScopeKeys_ = self->allKeys_;
            count = self->inScopeKeys_.size();
          }
          self->announceScope(count);
        });
      })
      .disposed(disposeBag);
  auto computation = d.computationScheduler;
  // take(1) lets the first true start the filter subscription; later key loads accept true again
  // without restarting it.
  isReadyForFiltering_.asObservable()
      .filter([](bool ready) { return ready; })
      .take(1)
      .observeOn(computation)
      .flatMapLatest([weak, computation](bool) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::optional<FilterViewModel>>::never();
        return self->selectedFilterRelay.asObservable().observeOn(computation);
      })
      .subscribe([weak](const std::optional<FilterViewModel>& filter) {
        if (auto self = weak.lock()) self->applyScopeFilter(filter);
      })
      .disposed(disposeBag);
  selectedEntitySubject.asObservable()
      .observeOn(d.genericScheduler)
      .subscribe([weak](const EntityPayload& payload) {
        if (auto self = weak.lock()) self->handleStepEvent(payload);
      })
      .disposed(disposeBag);
  reloadViewRelay.asObservable()
      .observeOn(d.genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);
  // steps_ stays empty until this job runs, and the job also sets the highlight to the first step.
  // resumeOwed must therefore come after it: earlier, it would find no steps to mark and its
  // highlight would be overwritten.
  d.genericScheduler->schedule([weak] {
    auto self = weak.lock();
    if (!self) return;
    {
      platform::MutexLock lock(self->mutex_);
      self->steps_ = {WizardStep::selectScope,          WizardStep::selectLanguage,      WizardStep::orderAddons,
                      WizardStep::getQuote,             WizardStep::selectBillingAddress, WizardStep::selectPaymentMethod,
                      WizardStep::reviewOrder,          WizardStep::wizardComplete};
      self->highlighted_ = self->steps_.front();
    }
    self->reloadViewRelay.accept(false);
    self->displayWizardStepScreenRelay.accept(WizardStep::notAStep);
    self->displayWizardStepScreenRelay.accept(WizardStep::selectScope);
  });
}

void CreateOrderAdapter::announceScope(std::size_t count) { numberOfKeysInScopeTitle.accept(keysInScopeNotice(count)); }

void CreateOrderAdapter::applyScopeFilter(const std::optional<FilterViewModel>& filter) {
  KeysInScope scope;
  {
    platform::MutexLock lock(mutex_);
    // Computed under the lock since it reads the keys, milestones and project together; the notice
    // and the validity go out afterwards from the local result. An empty scope sends false.
    scope = keysInScope(d.filterApplicator.get(), filter, allKeys_, milestones_, currentProject_);
    inScopeKeys_ = scope.keys;
  }
  numberOfKeysInScopeTitle.accept(scope.notice);
  validScopeForOrderCreation.onNext(!scope.isEmpty());
}

std::vector<AnyHashable> CreateOrderAdapter::stepRows() const {
  platform::MutexLock lock(mutex_);
  std::vector<AnyHashable> rows;
  for (WizardStep s : steps_) {
    auto it = completion_.find(s);
    // highlighted_ is tested before it is read because it is unset until the steps are filled and
    // again after the wizard has ended.
    rows.emplace_back(WizardStepAndState{s, it != completion_.end() && it->second, highlighted_ && *highlighted_ == s});
  }
  return rows;
}

void CreateOrderAdapter::applySnapshot(bool animated) {
  platform::ui::DiffableSnapshot snapshot;
  snapshot.appendSections({AnyHashable(0)});
  // stepRows locks mutex_ itself, so this method must be called without it. With no table data
  // source the snapshot is dropped.
  snapshot.appendItems(stepRows(), AnyHashable(0));
  if (auto source = tableDataSource.get()) source->apply(std::move(snapshot), animated);
}

// ---- steps

WizardStep CreateOrderAdapter::nextStep(WizardStep after) {
  // Changes state as well as answering: the highlight moves with the result. After getQuote comes
  // selectBillingAddress; after wizardComplete the highlight is cleared and endWizard returned. A
  // step outside the list also gives endWizard but leaves the highlight alone.
  platform::MutexLock lock(mutex_);
  auto it = std::find(steps_.begin(), steps_.end(), after);
  if (it == steps_.end()) return WizardStep::endWizard;
  if (std::next(it) == steps_.end()) {
    highlighted_.reset();
    return WizardStep::endWizard;
  }
  highlighted_ = *std::next(it);
  return *highlighted_;
}

void CreateOrderAdapter::start() { displayWizardStepScreenRelay.accept(WizardStep::selectScope); }

void CreateOrderAdapter::goBack(WizardStep from) {
  WizardStep previous;
  {
    platform::MutexLock lock(mutex_);
    // Both the step left and the one returned to become incomplete: going back from getQuote
    // clears getQuote and orderAddons, and highlights orderAddons. From the first step the
    // highlight is cleared and no screen is sent.
    completion_[from] = false;
    auto it = std::find(steps_.begin(), steps_.end(), from);
    if (it == steps_.end() || it == steps_.begin()) {
      highlighted_.reset();
      return;
    }
    previous = *std::prev(it);
    highlighted_ = previous;
    completion_[previous] = false;
  }
  displayWizardStepScreenRelay.accept(previous);
}

void CreateOrderAdapter::goBackTo(WizardStep from, WizardStep target) {
  {
    platform::MutexLock lock(mutex_);
    const auto first = std::find(steps_.begin(), steps_.end(), target);
    const auto last = std::find(steps_.begin(), steps_.end(), from);
    if (first == steps_.end() || last == steps_.end() || last < first) return;
    // Both ends are included: from reviewOrder to selectLanguage, six steps are cleared. The data
    // chosen in them stays; their completion is what is lost.
    for (auto it = first; it <= last; ++it) completion_[*it] = false;
    highlighted_ = target;
  }
  displayWizardStepScreenRelay.accept(target);
}

void CreateOrderAdapter::handleStepEvent(const EntityPayload& p) {
  const WizardStep step = p.wizardStep;
  auto complete = [this, step](bool done) {
    platform::MutexLock lock(mutex_);
    completion_[step] = done;
  };
  // Called after complete, because goBack clears the mark of the step being left; the other way
  // round that step would stay marked. Other intents keep the current screen.
  auto navigate = [this, &p, step] {
    if (p.navigationIntent == NavigationIntent::goBack) goBack(step);
    else if (p.navigationIntent == NavigationIntent::goForward) displayWizardStepScreenRelay.accept(nextStep(step));
  };
  switch (step) {
    case WizardStep::selectScope:
      if (p.navigationIntent == NavigationIntent::goBack) {
        goBack(step);
      } else if (p.navigationIntent == NavigationIntent::goForward) {
        complete(true);
        displayWizardStepScreenRelay.accept(nextStep(step));
      } else if (p.data.empty()) {
        // Without a move, the payload is a filter choice: no data clears the filter, and data that
        // holds no filter changes nothing.
        selectedFilterRelay.accept(std::nullopt);
      } else if (const auto* filter = p.first<FilterViewModel>()) {
        selectedFilterRelay.accept(*filter);
      }
      break;
    case WizardStep::selectLanguage: {
      std::vector<KnownLanguage> languages;
      // The list is replaced when every item is a language; one foreign item keeps the earlier
      // choice. An empty payload passes as well, so it clears the choice and leaves the step
      // incomplete.
      bool all = true;
      for (const auto& item : p.data) {
        if (const auto* l = item.as<KnownLanguage>()) languages.push_back(*l);
        else all = false;
      }
      bool any;
      {
        platform::MutexLock lock(mutex_);
        if (all) requestedLanguages_ = languages;
        any = !requestedLanguages_.empty();
      }
      complete(any);
      navigate();
      break;
    }
    case WizardStep::orderAddons:
      if (const auto* a = p.first<OrderAddonsAndProjectBrief>()) {
        platform::MutexLock lock(mutex_);
        addons_ = *a;
      }
      complete(true);
      navigate();
      break;
    case WizardStep::getQuote: {
      // A quote came in: the scope's notice says how many of the chosen keys it priced.
      if (const auto* quoted = p.first<OrderViewModel>(); quoted && p.navigationIntent == NavigationIntent::notApplicable) {
        // Returns without storing the order or reloading; formOrder_ and quotedScope_ change when
        // the order arrives with another intent. inScopeKeys locks mutex_, so it must not be held
        // here.
        numberOfKeysInScopeTitle.accept(localizedFormat(
            "selected_and_quoted_keys", {std::to_string(inScopeKeys().size()), std::to_string(quoted->keyCount)}));
        return;
      }
      bool hasId;
      {
        platform::MutexLock lock(mutex_);
        if (const auto* o = p.first<OrderViewModel>()) {
          // The scope is remembered in the same locked block as the order, so that build can later
          // tell whether the quote still matches the chosen keys.
          formOrder_ = *o;
          quotedScope_ = inScopeKeys_;
        }
        hasId = !formOrder_.id.empty();
      }
      complete(hasId);
      navigate();
      break;
    }
    case WizardStep::selectBillingAddress: {
      bool chosen;
      {
        platform::MutexLock lock(mutex_);
        if (const auto* a = p.first<BillingAddressViewModel>()) selectedAddress_ = *a;
        chosen = selectedAddress_.has_value();
      }
      complete(chosen);
      // Never on without an address: the order and its invoice would be billed to nobody.
      if (chosen || p.navigationIntent != NavigationIntent::goForward) navigate();
      break;
    }
    case WizardStep::selectPaymentMethod:
      // The payload's method is not read here: paymentSheetDidSelect is what stores the choice.
      complete(true);
      navigate();
      break;
    case WizardStep::reviewOrder:
      complete(true);
      if (const auto* target = p.first<WizardStep>(); target && p.navigationIntent == NavigationIntent::goBack) {
        goBackTo(step, *target);
      } else if (p.navigationIntent == NavigationIntent::goBack) {
        goBack(step);
      } else if (const auto* owing = p.first<OrderViewModel>();
                 owing && owing->amountOwed && p.navigationIntent == NavigationIntent::notApplicable) {
        // Placed and unpaid: recorded now, while the review stays for its payment.
        {
          platform::MutexLock lock(mutex_);
          formOrder_ = *owing;
        }
        EntityPayload save;
        save.data = {AnyHashable(*owing)};
        save.entityType = EntityType::translationOrder;
        save.transactionMode = TransactionMode::createOrUpdate;
        saveOrder.accept(save);
      } else if (p.navigationIntent == NavigationIntent::goForward) {
        // Without an order in the payload the wizard still moves on, but nothing is saved. With
        // one, it first becomes formOrder_, from which the saved copy is read.
        const auto* paid = p.first<OrderViewModel>();
        if (paid) {
          platform::MutexLock lock(mutex_);
          formOrder_ = *paid;
        }
        displayWizardStepScreenRelay.accept(nextStep(step));
        if (paid) {
          EntityPayload save;
          save.data = {AnyHashable(formOrder())};
          save.entityType = EntityType::translationOrder;
          save.transactionMode = TransactionMode::createOrUpdate;
          saveOrder.accept(save);
        }
      }
      break;
    case WizardStep::wizardComplete:
      complete(true);
      if (p.navigationIntent == NavigationIntent::goForward) {
        displayWizardStepScreenRelay.accept(nextStep(step));
        return;
      }
      break;
    default:
      break;
  }
  // Comes after the state changes, because the rows are built from completion_ and highlighted_
  // when this is handled.
  reloadViewRelay.accept(true);
}

void CreateOrderAdapter::cancelPaymentFlow() {
  {
    platform::MutexLock lock(mutex_);
    completion_[WizardStep::selectPaymentMethod] = false;
  }
  // goBack locks mutex_ again, hence the closed block above. It also marks selectBillingAddress
  // incomplete and shows its screen, so the cancel signal below goes out with the wizard already
  // back there.
  goBack(WizardStep::selectPaymentMethod);
  reloadViewRelay.accept(true);
  didCancelPaymentFlowRelay.accept(true);
}

// ---- the order

OrderViewModel CreateOrderAdapter::buildOrder(bool isDeleted) { return build(isDeleted, true); }

// The second false makes build take the keys now in scope, even when an earlier quote still
// matches them.
OrderViewModel CreateOrderAdapter::orderToQuote() { return build(false, false); }

void CreateOrderAdapter::resumeOwed(const OrderViewModel& order) {
  {
    platform::MutexLock lock(mutex_);
    // From here on build returns the recorded order, and the formReady_ subscription no longer
    // replaces it with an empty one.
    owed_ = order;
    formOrder_ = order;
    selectedAddress_ = order.billingAddress;
    requestedLanguages_ = order.requestedTranslations;
    // Marks the five steps from selectScope to selectBillingAddress and stops before payment, the
    // step the user is sent to.
    for (const auto step : steps_) {
      if (step == WizardStep::selectPaymentMethod) break;
      completion_[step] = true;
    }
    highlighted_ = WizardStep::selectPaymentMethod;
  }
  displayWizardStepScreenRelay.accept(WizardStep::selectPaymentMethod);
  reloadViewRelay.accept(true);
}

bool CreateOrderAdapter::isResumingOwed() const {
  platform::MutexLock lock(mutex_);
  return owed_.has_value();
}

OrderViewModel CreateOrderAdapter::build(bool isDeleted, bool quotedKeys) {
  platform::MutexLock lock(mutex_);
  if (owed_) {
    // As recorded: its keys, jobs, code and amount; only the card is chosen anew.
    OrderViewModel o = formOrder_;
    if (selectedPaymentMethod_) o.paymentMethod = *selectedPaymentMethod_;
    o.isDeleted = isDeleted;
    return o;
  }
  const auto& f = formOrder_;
  OrderViewModel o = f;
  if (transactionMode == TransactionMode::create && f.id.empty() && d.newDocumentId) o.id = d.newDocumentId();
  o.orgId = currentProject_.organizationId;
  o.projectId = currentProject_.id;
  o.appliedFilterViewModel = selectedFilterRelay.value();
  // The quote's own keys and snapshots while it stands for the chosen scope:
  // the order counts, locks and sends those it priced.
  if (!quotedKeys || quotedScope_ != inScopeKeys_) {
    // The copy may hold the keys of the quote, so the snapshots are cleared before refilling.
    // Quoted for A and B with the scope unchanged, this block is skipped; with C added since, the
    // lists differ and all three are taken. The comparison follows order as well as content.
    o.keySnapshots.clear();
    for (const auto& key : inScopeKeys_) o.keySnapshots.push_back(key.orderKeySnapshot(currentProject_.baseLanguage));
    o.translationKeys = inScopeKeys_;
  }
  o.requestedTranslations = requestedLanguages_;
  o.billingAddress = selectedAddress_.value_or(BillingAddressViewModel::makeEmpty());
  o.addons = addons_.addons;
  o.brief = addons_.brief;
  o.status = OrderStatus::notStarted;
  // Drawn anew on each call, so two orders built from the same form carry separately drawn codes;
  // the owed branch above keeps the recorded one.
  o.confirmationCode = newConfirmationCode();
  o.paymentMethod = selectedPaymentMethod_.value_or(PaymentMethodViewModel{"", false, std::nullopt});
  o.completionDate.reset();
  const auto& user = signedInUser_;
  if (user.isAnonymous || user.id == kPlaceholderUserId) {
    o.orderedBy = localized("not_available");
  } else {
    std::string name = user.firstName;
    // First name A and last name B give "A B"; without a first name the space is left out, giving
    // "B".
    if (!user.lastName.empty()) name += (name.empty() ? "" : " ") + user.lastName;
    o.orderedBy = name;
  }
  o.emailOfOrderedBy = isBlankOrderText(user.email) ? std::nullopt : std::optional<std::string>(user.email);
  // Read once so that a new order has equal creation and modification dates. In other modes the
  // creation fields come over from formOrder_ unchanged.
  const auto now = platform::docdb::Timestamp::now();
  if (transactionMode == TransactionMode::create) {
    o.creationDate = now;
    o.createdBy = user.id;
  }
  o.modifiedDate = now;
  o.modifiedBy = user.id;
  o.isDeleted = isDeleted;
  return o;
}

// ---- payment options

void CreateOrderAdapter::paymentSheetDidSelect(const platform::payment::PaymentMethodOption& option) {
  platform::MutexLock lock(mutex_);
  selectedPaymentMethod_ = PaymentMethodViewModel{option.label, option.isReusable, std::nullopt};
  // Kept in both places: build reads selectedPaymentMethod_, while callers of formOrder see it in
  // the order. The wizard does not move until paymentSheetDidFinish.
  formOrder_ = formOrder_.withPaymentMethod(*selectedPaymentMethod_);
}

std::optional<EntityPayload> CreateOrderAdapter::paymentStepPayload() const {
  const auto method = selectedPaymentMethod();
  if (!method) return std::nullopt;
  EntityPayload p;
  p.data = {AnyHashable(*method)};
  p.entityType = EntityType::paymentArrangement;
  p.wizardStep = WizardStep::selectPaymentMethod;
  p.navigationIntent = NavigationIntent::goForward;
  p.transactionMode = TransactionMode::createOrUpdate;
  return p;
}

void CreateOrderAdapter::paymentSheetDidFinish() {
  // Goes through the same subject as the screens' events, so handleStepEvent marks the step and
  // moves on. With no method chosen nothing is sent and the wizard stays.
  if (auto p = paymentStepPayload()) selectedEntitySubject.onNext(*p);
}

void CreateOrderAdapter::paymentSheetDidCancel() {
  {
    platform::MutexLock lock(mutex_);
    selectedPaymentMethod_.reset();
  }
  cancelPaymentFlow();
}

void CreateOrderAdapter::paymentSheetDidFailToLoad(std::exception_ptr error) {
  {
    platform::MutexLock lock(mutex_);
    // Drops the method but, unlike a cancel, leaves the step and its screen as they are; the error
    // is passed to errorAlert.
    selectedPaymentMethod_.reset();
  }
  errorAlert.accept(error);
}

}  // namespace tavrine
