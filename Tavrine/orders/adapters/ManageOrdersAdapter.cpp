/*
 * Lists the translation orders of the current project, stores new ones, and keeps the ordered keys
 * in step with them. Once the form is ready, the organization's order stream is narrowed to the
 * project and handed to takeOrders, which splits it into the two lists, measures progress, applies
 * delivered translations and asks the screen to reload. An order handed over by performTransaction
 * is saved first and its keys locked after that; a failed lock is remembered for a retry. The sets
 * of orders and deliveries already taken, the percentages and the remembered order are shared
 * between schedulers, so they are touched only under mutex_.
 */
#include "Tavrine/orders/adapters/ManageOrdersAdapter.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/translations/keys/KeyFieldChanges.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/Status.h"
#include "Tavrine/orders/adapters/OrderReviewAdapter.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Orders = std::vector<OrderViewModel>;
using Keys = std::vector<TranslationKeyViewModel>;

ProviderOrderKeyWriter::ProviderOrderKeyWriter(std::shared_ptr<TranslationKeyProvider2> keys, rx::SchedulerPtr scheduler,
                                               std::shared_ptr<const TavrineDataReference> projects)
    : keys_(std::move(keys)), scheduler_(std::move(scheduler)), projects_(std::move(projects)) {}

// Succeeds with true when the value was still held by this order and the write was accepted or met
// a newer text, and with false when there was nothing to write. A failed read or write comes out
// as an error instead, which is what lets applyDeliveries tell "try again" from "nothing to do".
rx::Single<bool> ProviderOrderKeyWriter::applyDelivery(const OrderViewModel& order, const TranslationJobInfoViewModel& job) {
  namespace docdb = platform::docdb;
  if (!projects_ || !job.translation) return rx::Single<bool>::just(false);
  const auto document = projects_->subDocument(ProjectSubCollection::translationKeys, order.projectId, job.keyId);
  const std::string valueId = translationValueId(job.localeId, toRaw(job.pluralForm));
  const std::string code = order.confirmationCode, text = *job.translation, author = order.createdBy;
  // The closures own copies of the document reference and the texts and never touch this writer,
  // so a read or write under way does not depend on its lifetime.
  auto single = rx::Single<bool>::create([document, valueId, code, text, author](rx::SingleObserver<bool> observer) {
    document.getDocument(docdb::Source::Server, [document, valueId, code, text, author, observer](
                                                    const docdb::DocumentSnapshot& snapshot, const docdb::Status& status) {
      // The read asks the server and not the cache, because the decision below rests on who holds
      // the value now. When it fails, nothing is known about the holder, so it must not end as
      // false.
      if (!status.ok()) {
        observer.onError(std::make_exception_ptr(std::runtime_error(status.message())));
        return;
      }
      // Only a value this order still holds: once written it is released, so a second delivery finds nothing.
      bool held = false;
      ValuesMadeOver over;  // the text the delivery replaces, as read
      // The value is entered without a text first, then again with its phrase if one is found, so
      // a value that has no readable phrase is still entered.
      over.add(valueId, std::nullopt);
      // Each level is checked for presence and type before going deeper. A missing document, map,
      // value or code leaves held false, as does a code of another order, and then nothing is
      // written.
      if (snapshot.exists()) {
        const auto data = snapshot.data();
        if (auto values = data.find("translations"); values != data.end())
          if (const auto* map = values->second.ifMap())
            if (auto value = map->find(valueId); value != map->end())
              if (const auto* fields = value->second.ifMap()) {
                if (auto heldCode = fields->find("associatedConfirmationCode"); heldCode != fields->end())
                  held = heldCode->second.ifString() && *heldCode->second.ifString() == code;
                if (auto phrase = fields->find("phrase"); phrase != fields->end() && phrase->second.ifString())
                  over.add(valueId, *phrase->second.ifString());
              }
      }
      if (!held) {
        observer.onSuccess(false);
        return;
      }
      // One time serves both the value and its key document, so the two modification dates agree.
      const auto now = docdb::Timestamp::now();
      // The delivered text and the removal of the confirmation code go in one write. Split in two,
      // a failure between them could leave a delivered value still held, or a released one without
      // its text.
      over.merge(document, {{"translations", docdb::Map{{valueId, docdb::Map{{"phrase", text},
                                                                         {"providedBy", std::int64_t(0)},
                                                                         {"associatedConfirmationCode",
                                                                          docdb::FieldValue::deleteField()},
                                                                         {"modifiedDate", now},
                                                                         {"modifiedBy", author}}}}},
                        {"modifiedDate", now},
                        {"modifiedBy", author}},
                       [observer](const docdb::Status& written) {
                         // Met a newer text: asked about in the held-changes window.
                         if (written.ok() || written.code() == docdb::ErrorCode::Aborted)
                           observer.onSuccess(true);
                         else
                           observer.onError(std::make_exception_ptr(std::runtime_error(written.message())));
                       });
    });
    // The disposable is empty: disposing of the subscription does not call back a read or write
    // that has begun.
    return rx::Disposable();
  });
  // Without a scheduler the work starts on whichever thread subscribes.
  return scheduler_ ? rx::Single<bool>(single.subscribeOn(scheduler_)) : single;
}

rx::Single<bool> ProviderOrderKeyWriter::lockKeys(const OrderViewModel& order) { return keys_->lockKeys(order.keyLock()); }

// An import that reports no keys becomes an empty list, so callers get a plain vector either way.
rx::Single<Keys> ProviderOrderKeyWriter::writeKeys(const Keys& keys) {
  return keys_->batchImport(keys).map([](const BatchImportResult& result) { return result.keys ? *result.keys : Keys{}; });
}

rx::SchedulerPtr ProviderOrderKeyWriter::scheduler() const { return scheduler_; }

// Together with isFinishedOrder this decides where an order is listed. An order whose status
// neither test names appears in neither list, though takeOrders still measures it and looks at its
// deliveries.
bool isCurrentOrder(const OrderViewModel& order) {
  return order.status == OrderStatus::notStarted || order.status == OrderStatus::inProgress;
}

bool isFinishedOrder(const OrderViewModel& order) {
  return order.status == OrderStatus::closed || order.status == OrderStatus::completed ||
         order.status == OrderStatus::caseOpened;
}

// Returns copies of the order's keys with every value the order translates marked by its
// confirmation code; the order itself is unchanged. A job names its value by locale and plural
// form, so two plural forms of one locale on the same key give two marked values. A key that no
// job names is returned as well, with only its modification date changed.
Keys stampedOrderKeys(const OrderViewModel& order, platform::docdb::Timestamp now) {
  Keys stamped;
  stamped.reserve(order.translationKeys.size());
  for (auto key : order.translationKeys) {
    for (const auto& [locale, part] : order.translationsByLanguage) {
      for (const auto& [jobId, job] : part.jobInfos) {
        if (job.keyId != key.id) continue;
        const std::string id = translationValueId(job.localeId, toRaw(job.pluralForm));
        // A value that exists keeps its content and only gains the code. Building a fresh one here
        // would drop the text it already has.
        if (auto existing = key.translationValues.find(id); existing != key.translationValues.end()) {
          existing->second = existing->second.withConfirmationCode(order.confirmationCode);
          continue;
        }
        // There is no value for this locale and plural form yet, so one without a phrase is made
        // to carry the code; otherwise nothing on the key would show that the translation is on
        // order.
        TranslationValueViewModel value;
        value.isBaseValue = false;
        value.localeId = InternedText(job.localeId);
        value.pluralForm = job.pluralForm;
        value.language = KnownLanguage::makeAllLanguages();
        value.providedBy = TranslationProvidedBy::human;
        value.associatedConfirmationCode = order.confirmationCode;
        value.creationDate = value.modifiedDate = now;
        value.createdBy = value.modifiedBy = InternedText(kOrderLockAuthorId);
        value.isDeleted = false;
        key.translationValues.insert_or_assign(InternedText(id), std::move(value));
      }
    }
    key.modifiedDate = now;
    stamped.push_back(std::move(key));
  }
  return stamped;
}

// The base is initialised before the members, so orders is passed to it as a copy and moved only
// into orderProvider. Moving it in the base's arguments would leave orderProvider null.
ManageOrdersAdapter::ManageOrdersAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<OrderProvider> orders,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<PermissionResolver> permissionResolver,
                                         std::shared_ptr<OrderKeyWriter> keys,
                                         std::shared_ptr<const OrderPercentageCalculator> calculator,
                                         std::shared_ptr<const PercentFormatter> formatter)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), orders,
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      orderProvider(std::move(orders)),
      keyProvider(std::move(keys)),
      orderPercentageCalculator(std::move(calculator)),
      percentFormatter(std::move(formatter)) {}

// Needs an adapter already owned by a shared_ptr, since it calls shared_from_this. The
// subscription sits in the adapter's own disposeBag, so its closures hold the adapter weakly; a
// strong hold would form a cycle and keep it alive.
void ManageOrdersAdapter::bind() {
  BaseViewAdapter2::bind();
  std::weak_ptr<ManageOrdersAdapter> weak = std::static_pointer_cast<ManageOrdersAdapter>(shared_from_this());
  // Each form-ready event switches to a new stream and drops the one before, so orders of an
  // earlier organization stop arriving. With a blank organization id the stream stays silent and
  // the lists are left as they are. Narrowing to the project runs on networkScheduler, the lists
  // are built on genericScheduler.
  formReadySubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](rx::Unit) {
        auto self = weak.lock();
        if (!self || isBlank(self->currentOrg.id)) return rx::Observable<Orders>::never();
        return self->orderProvider->entityStreamOrgId(self->currentOrg.id).observeOn(self->networkScheduler);
      })
      .map([weak](const Orders& orders) {
        auto self = weak.lock();
        return self ? self->ofCurrentProject(orders) : Orders{};
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const Orders& orders) {
        if (auto self = weak.lock()) self->takeOrders(orders);
      })
      .disposed(disposeBag);
}

// The stream and the query are asked for by organization, so orders of its other projects arrive
// too and are dropped here.
Orders ManageOrdersAdapter::ofCurrentProject(const Orders& orders) const {
  Orders mine;
  for (const auto& o : orders)
    if (o.projectId == currentProject.id) mine.push_back(o);
  return mine;
}

// Overwrites the progress of the orders given and leaves other entries alone, so takeOrders and
// primaryQuery can both feed the same map. Without a calculator each gets 0.
void ManageOrdersAdapter::measure(const Orders& orders) {
  platform::MutexLock lock(mutex_);
  for (const auto& o : orders)
    orderPercentages_[o.id] = orderPercentageCalculator ? orderPercentageCalculator->percentage(o) : 0.f;
}

// Rebuilds everything from the full list of the project's orders, not from a difference. The
// reload is announced last, because the rows and cards it causes to be drawn read the lists and
// percentages set before it.
void ManageOrdersAdapter::takeOrders(const Orders& orders) {
  filteredEntityList.clear();
  Orders finished;
  for (const auto& o : orders) {
    if (isCurrentOrder(o)) filteredEntityList.push_back(o);
    if (isFinishedOrder(o)) finished.push_back(o);
  }
  // Current orders run oldest first and finished ones newest first: created on days 1, 3 and 2,
  // they show as 1, 2, 3 in the first list and 3, 2, 1 in the second. The stable sort keeps orders
  // of equal date in the sequence they arrived in.
  std::stable_sort(filteredEntityList.begin(), filteredEntityList.end(),
                   [](const OrderViewModel& a, const OrderViewModel& b) { return a.creationDate < b.creationDate; });
  std::stable_sort(finished.begin(), finished.end(),
                   [](const OrderViewModel& a, const OrderViewModel& b) { return b.creationDate < a.creationDate; });
  setEntityLists(orders, std::move(finished));
  measure(orders);
  applyDeliveries(orders);
  // Read before the flag is cleared, so the first load appears without animation and later changes
  // are animated.
  const bool animated = !isInitialLoad;
  isInitialLoad = false;
  reloadDataRelay.accept(animated);
}

// Measures the fetched orders before passing them on, so a card drawn from them finds its
// progress. It gives nothing at all, not an empty list, while the organization id is blank.
rx::Observable<Orders> ManageOrdersAdapter::primaryQuery(bool forceRefresh) {
  if (isBlank(currentOrg.id)) return rx::Observable<Orders>::never();
  DbQueryParams params;
  params.orgId = currentOrg.id;
  std::weak_ptr<ManageOrdersAdapter> weak = std::static_pointer_cast<ManageOrdersAdapter>(shared_from_this());
  return orderProvider->fetchEntities(params, forceRefresh).map([weak](const Orders& orders) {
    auto self = weak.lock();
    if (!self) return Orders{};
    auto mine = self->ofCurrentProject(orders);
    self->measure(mine);
    return mine;
  });
}

std::vector<platform::ui::AnyHashable> ManageOrdersAdapter::items(ManageOrdersSection section) {
  std::vector<AnyHashable> rows;
  const auto finished = secondaryEntities();
  switch (section) {
    case ManageOrdersSection::currentOrders:
      for (const auto& o : filteredEntityList) rows.emplace_back(o);
      break;
    // The row for a new order is left out for members who may not edit and while a filter is being
    // created.
    case ManageOrdersSection::createNewOrder:
      if (canUserEditEntity && workflow_ != ViewWorkflow::filterCreation)
        rows.emplace_back(CreateNewViewModel{localized("create_a_new_order_title"), "icon_create_new",
                                             localized("create_a_new_order_body"), EntityType::translationOrder,
                                             std::nullopt, false});
      break;
    // With no finished orders the section stays empty, so no title stands over an empty list.
    case ManageOrdersSection::completedOrdersTitle:
      if (!finished.empty()) {
        HeaderWithTitleViewModel title;
        title.titleText = localized("completed_orders");
        title.shouldShowCellSeparator = true;
        title.referencingSection = -1;
        rows.emplace_back(title);
      }
      break;
    case ManageOrdersSection::completedOrders:
      for (const auto& o : finished) rows.emplace_back(o);
      break;
  }
  return rows;
}

// Sections 0 and 3 both hold orders and share a cell; an unknown section gives an empty
// identifier. The section numbers here must stay in step with activateItem and keyboardReaches.
std::string ManageOrdersAdapter::reuseIdentifier(IndexPath path) const {
  switch (path.section) {
    case 0:
    case 3: return "OrderCell";
    case 1: return "CreateNewCCell";
    case 2: return "HeaderCCell";
    default: return {};
  }
}

// An order not measured yet shows 0, and the text is empty when there is no formatter.
ManageOrdersAdapter::OrderCard ManageOrdersAdapter::card(const OrderViewModel& order) {
  OrderCard card;
  card.progress = percentage(order.id);
  card.progressText = percentFormatter ? percentFormatter->format(card.progress) : std::string();
  card.state = UiState{activeItemIds->contains(order.id), workflow_, interactionStatus, std::nullopt, true};
  return card;
}

void ManageOrdersAdapter::activateItem(IndexPath path) {
  const auto finished = path.section == 3 ? secondaryEntities() : Orders{};
  // The finished orders are copied into a local because list points into it and must stay valid
  // until the order is sent on. The range check below covers a path that no longer fits: item 2 in
  // a list of two opens nothing.
  const auto* list = path.section == 0 ? &filteredEntityList : path.section == 3 ? &finished : nullptr;
  if (list && path.item >= 0 && path.item < static_cast<int>(list->size()))
    didIndicateToCreateOrEditEntity.accept({(*list)[path.item], nullptr});
  if (path.section == 1 && canUserEditEntity) didRequestToCreateNewEntity();
}

// While orders are managed, the keyboard passes over the title in section 2 and reaches the other
// three; in other workflows whatever can be selected can be reached.
bool ManageOrdersAdapter::keyboardReaches(IndexPath path) const {
  if (workflow_ != ViewWorkflow::manageEntity) return canSelectItem(path);
  return path.section == 0 || path.section == 1 || path.section == 3;
}

// Saves an order once per state. For id "o1" and code "ABC", the unpaid order is taken as
// "o1|ABC|owes" and the paid one as "o1|ABC", so both are stored, while a second report of either
// returns at once.
void ManageOrdersAdapter::performTransaction(const OrderViewModel& order, NavigationIntent intent) {
  // A paid order handed over again (the wizard's report repeated) is already stored and stamped.
  // Recorded placed and unpaid, then paid: stored again.
  const std::string handedOver = order.id + "|" + order.confirmationCode + (order.amountOwed ? "|owes" : "");
  {
    // The entry is made before saving, so two reports close together cannot both pass. The lock
    // ends with this block, as the error handler below takes it again.
    platform::MutexLock lock(mutex_);
    if (!ordersTaken_.insert(handedOver).second) return;
  }
  std::weak_ptr<ManageOrdersAdapter> weak = std::static_pointer_cast<ManageOrdersAdapter>(shared_from_this());
  orderProvider->save(order)
      .observeOn(networkScheduler)
      .subscribe(
          [weak, intent](const OrderViewModel& saved) {
            if (auto self = weak.lock()) self->didPerformTransaction(saved, TransactionMode::create, intent);
          },
          [weak, handedOver](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            {
              platform::MutexLock lock(self->mutex_);
              // The save failed, so the entry is given up; otherwise handing the order over again
              // would be ignored.
              self->ordersTaken_.erase(handedOver);
            }
            self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);
}

// Runs only after a successful save, so keys are never locked here for an order that was not
// stored.
void ManageOrdersAdapter::didPerformTransaction(const OrderViewModel& order, TransactionMode, NavigationIntent) {
  lockOrderKeys(order);
}

void ManageOrdersAdapter::lockOrderKeys(const OrderViewModel& order) {
  {
    // Taken at once: the same order stored again meanwhile (recorded unpaid, then paid) stamps nothing twice.
    platform::MutexLock lock(mutex_);
    // Unlike the entry in performTransaction, this one does not tell unpaid from paid: both are
    // "o1|ABC", so the second save of the same order stops here.
    if (!ordersLocked_.insert(order.id + "|" + order.confirmationCode).second) return;
  }
  auto self = std::static_pointer_cast<ManageOrdersAdapter>(shared_from_this());
  // The success holds the adapter until the answer, so that a closing screen does not lose it.
  keyProvider->lockKeys(order)
      .observeOn(genericScheduler)
      .subscribe([self, order](bool) { self->lockingEnded(order, nullptr); },
                 [weak = std::weak_ptr<ManageOrdersAdapter>(self), order](std::exception_ptr error) {
                   if (auto s = weak.lock()) s->lockingEnded(order, error);
                 });
}

// Locks the keys by another route than lockOrderKeys: it stamps them here and writes them through
// writeKeys in batches. With a batch size of n, 2n + 1 keys make three batches, the last holding
// one key. The outcome ends in lockingEnded as for the first attempt.
void ManageOrdersAdapter::relockOrderKeys(const OrderViewModel& order) {
  const Keys stamped = stampedOrderKeys(order, platform::docdb::Timestamp::now());
  std::vector<rx::Observable<Keys>> batches;
  for (std::size_t start = 0; start < stamped.size(); start += relockBatchSize) {
    Keys batch(stamped.begin() + static_cast<std::ptrdiff_t>(start),
               stamped.begin() + static_cast<std::ptrdiff_t>(std::min(stamped.size(), start + relockBatchSize)));
    batches.push_back(keyProvider->writeKeys(batch).asObservable().subscribeOn(keyProvider->scheduler()));
  }
  auto self = std::static_pointer_cast<ManageOrdersAdapter>(shared_from_this());
  // zip gives its value once every batch has answered, and an error in one fails the whole. An
  // order without keys has nothing to join, so an empty result stands in and the locking still
  // ends as a success.
  auto joined = batches.empty() ? rx::Observable<std::vector<Keys>>::just({}) : rx::zip(std::move(batches));
  joined.take(1)
      .observeOn(genericScheduler)
      .subscribe([self, order](const std::vector<Keys>&) { self->lockingEnded(order, nullptr); },
                 [weak = std::weak_ptr<ManageOrdersAdapter>(self), order](std::exception_ptr error) {
                   if (auto s = weak.lock()) s->lockingEnded(order, error);
                 });
}

// Runs at each change of the orders, over every completed job that carries a translation. A job is
// taken by order id and job key, so later changes do not write it again.
void ManageOrdersAdapter::applyDeliveries(const Orders& orders) {
  // Writing keys is for members who may; another member's list applies it otherwise.
  if (!canUserEditEntity || !keyProvider) return;
  std::weak_ptr<ManageOrdersAdapter> weak = std::static_pointer_cast<ManageOrdersAdapter>(shared_from_this());
  for (const auto& order : orders) {
    for (const auto& [locale, part] : order.translationsByLanguage) {
      for (const auto& [jobKey, job] : part.jobInfos) {
        if (job.status != TranslationJobStatus::completed || !job.translation) continue;
        const std::string taken = order.id + "|" + jobKey;
        {
          platform::MutexLock lock(mutex_);
          // Taken before the write starts, since the orders may change again while it is under
          // way.
          if (!deliveriesTaken_.insert(taken).second) continue;
        }
        keyProvider->applyDelivery(order, job)
            .observeOn(genericScheduler)
            .subscribe([](bool) {},
                       [weak, taken](std::exception_ptr) {
                         // A failed write is tried again at the next change of the orders.
                         if (auto self = weak.lock()) {
                           platform::MutexLock lock(self->mutex_);
                           self->deliveriesTaken_.erase(taken);
                         }
                       });
      }
    }
  }
}

// Both ways of locking end here. Success forgets the remembered order; failure remembers this one
// and frees its entry, so that lockOrderKeys can try it again.
void ManageOrdersAdapter::lockingEnded(const OrderViewModel& order, std::exception_ptr error) {
  {
    platform::MutexLock lock(mutex_);
    if (!error) {
      phantomOrder_.reset();
      // After a first lock the entry is already there and this changes nothing. After
      // relockOrderKeys it is needed, because the earlier failure removed it and the retry does
      // not add it back.
      ordersLocked_.insert(order.id + "|" + order.confirmationCode);
    } else {
      phantomOrder_ = order;
      ordersLocked_.erase(order.id + "|" + order.confirmationCode);
    }
  }
  // Sent after the lock is released and the order is remembered, so a listener that calls
  // phantomOrder() at once gets the order that failed.
  if (error) retryAlerts.accept({error, retriable(OrderRetriableAction::retryLockingKeys)});
}

std::optional<OrderViewModel> ManageOrdersAdapter::phantomOrder() const {
  platform::MutexLock lock(mutex_);
  return phantomOrder_;
}

float ManageOrdersAdapter::percentage(const std::string& orderId) const {
  platform::MutexLock lock(mutex_);
  auto it = orderPercentages_.find(orderId);
  return it == orderPercentages_.end() ? 0.f : it->second;
}

// Returns a copy made under the lock, so the caller can go through it while new orders are being
// measured.
std::map<std::string, float> ManageOrdersAdapter::orderPercentages() const {
  platform::MutexLock lock(mutex_);
  return orderPercentages_;
}

ManageOrdersAdapter::~ManageOrdersAdapter() = default;

}  // namespace tavrine
