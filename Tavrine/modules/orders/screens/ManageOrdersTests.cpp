// The list of a project's orders: its sections from the stored orders (which
// count as current, their order, the header and the create card, the
// completion ratios), the paid order the wizard hands over (stored and its
// keys stamped once, however often it comes), a failed stamping kept for the
// retry in batches of 500 keys, and the screen in a window driven by mouse
// and keyboard, with the order card's chips and progress.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QProgressBar>
#include <QTest>
#include <future>
#include <mutex>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/modules/orders/screens/OrderCell.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/orders/adapters/OrderTestSupport.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace manage_orders_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using namespace tavrine::test;
using Keys = std::vector<TranslationKeyViewModel>;
using Section = ManageOrdersSection;

// Records what is written to the keys; a lock or a batch can be made to fail.
struct RecordingKeyWriter : OrderKeyWriter {
  // The adapter calls the writer from its schedulers while the test reads from its own thread, so
  // the recorded lists are touched under this lock and the getters return copies.
  std::mutex mutex;
  std::vector<std::string> locked;
  std::vector<std::size_t> batches;
  Keys written;
  bool failLocks = false, failWrites = false;
  // A serial queue of its own, apart from the adapter's generic one, so work sent to it really
  // changes threads as it would with a network.
  rx::SchedulerPtr network = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("keys"));

  rx::Single<bool> lockKeys(const OrderViewModel& order) override {
    std::lock_guard lock(mutex);
    // Recorded before the failure is decided, so refused attempts count as well. A test can thus
    // tell a stamping that failed from one that never came.
    locked.push_back(order.id);
    if (failLocks) return rx::Single<bool>::error(std::make_exception_ptr(std::runtime_error("commit refused")));
    return rx::Single<bool>::just(true);
  }
  rx::Single<Keys> writeKeys(const Keys& keys) override {
    std::lock_guard lock(mutex);
    // The size is noted even when the batch is refused, which lets the retry test count the
    // batches of a failed round.
    batches.push_back(keys.size());
    written.insert(written.end(), keys.begin(), keys.end());
    if (failWrites) return rx::Single<Keys>::error(std::make_exception_ptr(std::runtime_error("commit refused")));
    return rx::Single<Keys>::just(keys);
  }
  rx::SchedulerPtr scheduler() const override { return network; }
  std::vector<std::string> delivered;
  bool failDeliveries = false;
  rx::Single<bool> applyDelivery(const OrderViewModel& order, const TranslationJobInfoViewModel& job) override {
    std::lock_guard lock(mutex);
    // Kept as "order:key:text", for example "deliv:k1:Hallo", so one comparison checks what was
    // delivered, to which key and in which order. A missing translation leaves the end empty.
    delivered.push_back(order.id + ":" + job.keyId + ":" + job.translation.value_or(""));
    if (failDeliveries) return rx::Single<bool>::error(std::make_exception_ptr(std::runtime_error("refused")));
    return rx::Single<bool>::just(true);
  }
  std::vector<std::string> deliveries() {
    std::lock_guard lock(mutex);
    return delivered;
  }
  std::size_t lockCount() {
    std::lock_guard lock(mutex);
    return locked.size();
  }
  std::vector<std::size_t> batchSizes() {
    std::lock_guard lock(mutex);
    return batches;
  }
};

// Day numbers take the place of dates: day 3 becomes 3 × 86400 = 259200 seconds after the epoch,
// which is enough to test the sorting. The confirmation code is "C-" plus the id, and the stamping
// and card tests rely on that form.
OrderViewModel storedOrder(const std::string& id, OrderStatus status, std::int64_t day, std::string project = "p1") {
  auto o = OrderViewModel::makeEmpty(id);
  o.orgId = "o1";
  o.projectId = std::move(project);
  o.status = status;
  o.confirmationCode = "C-" + id;
  o.creationDate = platform::docdb::Timestamp(day * 86400, 0);
  o.modifiedDate = o.creationDate;
  return o;
}

// An order with `completed` of `jobs` jobs done.
OrderViewModel withJobs(OrderViewModel o, int jobs, int completed) {
  // All jobs go under German, numbered from "0". The first `completed` of them are done and the
  // rest submitted, so withJobs(order, 4, 1) has a share of 1/4. The copy taken as the argument is
  // changed and returned; the caller's order stays as it was.
  auto& part = o.translationsByLanguage["de"];
  part.language = language("de");
  for (int i = 0; i < jobs; ++i)
    part.jobInfos[std::to_string(i)] = {"k" + std::to_string(i), "de", PluralForm::other, 3, Decimal(),
                                        i < completed ? TranslationJobStatus::completed : TranslationJobStatus::submitted,
                                        std::nullopt};
  return o;
}

// Gives each test its own backend, provider, permissions and key writer, so orders stored by one
// test do not show up in another.
class ManageOrders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    // Process-wide for ICU. The titles and amounts that the tests compare as text are written in
    // its US form.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // The window goes before the navigation controller it shows, and both before the adapters'
  // services, which are members of this fixture and are destroyed after TearDown.
  void TearDown() override {
    window.reset();
    nav.reset();
  }

  std::shared_ptr<ManageOrdersAdapter> makeAdapter() {
    auto a = std::make_shared<ManageOrdersAdapter>(generic, client.networkScheduler, orders, scope, permissions,
                                                   keys, std::make_shared<OrderPercentageCalculatorImpl>(),
                                                   std::make_shared<PercentFormatterImpl>());
    // Subscribed before the caller can bind the adapter, so the first reload is recorded too. The
    // test for the unanimated first load depends on that.
    a->reloadDataRelay.asObservable().subscribe([this](bool animated) {
      std::lock_guard lock(mutex);
      reloads.push_back(animated);
    });
    return a;
  }
  void store(const OrderViewModel& order) {
    // The callbacks refer to this local promise. That is valid because the function does not
    // return before one of them has run; an error is rethrown by get() and fails the test at the
    // store.
    std::promise<void> done;
    orders->save(order).subscribe([&](const OrderViewModel&) { done.set_value(); },
                                  [&](std::exception_ptr e) { done.set_exception(e); });
    done.get_future().get();
  }
  // Runs on the adapter's scheduler and waits.
  template <class F>
  auto onGeneric(F f) {
    // The caller blocks until the job has run, so it must not itself be on the generic scheduler:
    // that queue is serial and would wait for itself. The function passed has to return a value,
    // which is why some callers return a plain 0. As the queue runs in order, even such an empty
    // job proves that everything queued before it has finished.
    std::promise<decltype(f())> result;
    generic->schedule([&] { result.set_value(f()); });
    return result.get_future().get();
  }
  std::vector<std::string> ids(ManageOrdersAdapter& a, Section s) {
    return onGeneric([&] {
      std::vector<std::string> out;
      // Sections hold items of different types. Each is reduced to one word here (an order's id,
      // "create" or the header's title), so a section can be compared as a list of strings. The
      // items are read on the adapter's scheduler, where they are also changed.
      for (const auto& item : a.items(s)) {
        if (const auto* o = item.as<OrderViewModel>()) out.push_back(o->id);
        if (item.as<CreateNewViewModel>()) out.push_back("create");
        if (const auto* h = item.as<HeaderWithTitleViewModel>()) out.push_back(h->titleText);
      }
      return out;
    });
  }
  std::size_t reloadCount() {
    std::lock_guard lock(mutex);
    return reloads.size();
  }
  // The payload the wizard sends when an order has been placed. createOrUpdate fits both the first
  // hand-over and a later one with the same id, which several tests send.
  static EntityPayload handOver(const OrderViewModel& order) {
    EntityPayload p;
    p.data = {ui::AnyHashable(order)};
    p.entityType = EntityType::translationOrder;
    p.transactionMode = TransactionMode::createOrUpdate;
    p.navigationIntent = NavigationIntent::goForward;
    return p;
  }

  // The order of the members matters: the client comes from the backend and the provider from the
  // client, and C++ initialises members as they are declared and destroys them in reverse.
  test::Backend backend;
  test::Client client = backend.client("a");
  std::shared_ptr<OrderProvider> orders = std::make_shared<OrderProvider>(
      client.networkQueue, client.networkScheduler, client.topLevel("orders"), std::make_shared<test::FakeRemoteSync>(),
      LanguageProviderImpl::shared(), std::make_shared<CurrencyFormatterImpl>(), LegacyCountryProviderImpl::shared());
  // Serial, so jobs on it run one after the other. onGeneric uses that both to read the adapter's
  // state and to wait for earlier work.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<SettingsScope> scope = std::make_shared<SettingsScope>();
  std::shared_ptr<AllowedPermissions> permissions = std::make_shared<AllowedPermissions>();
  std::shared_ptr<RecordingKeyWriter> keys = std::make_shared<RecordingKeyWriter>();
  std::mutex mutex;
  std::vector<bool> reloads;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// Orders are stored out of sequence, so the expected lists can come from sorting alone. Current
// orders rise by creation date (days 1, 2, 3) and finished ones fall (3, 2, 1).
TEST_F(ManageOrders, CurrentOrdersOldestFirstFinishedOnesNewestFirstUnderTheirTitle) {
  store(storedOrder("cur3", OrderStatus::notStarted, 3));
  store(storedOrder("cur1", OrderStatus::inProgress, 1));
  store(storedOrder("cur2", OrderStatus::notStarted, 2));
  store(storedOrder("done1", OrderStatus::completed, 1));
  store(storedOrder("done3", OrderStatus::closed, 3));
  // An order with an opened case counts as finished, as completed and closed ones do.
  store(storedOrder("done2", OrderStatus::caseOpened, 2));
  // Belongs to project p2 and must stay out of the list, although its status would make it
  // current.
  store(storedOrder("elsewhere", OrderStatus::inProgress, 1, "p2"));
  auto a = makeAdapter();
  a->bind();
  ASSERT_TRUE(eventually([&] { return reloadCount() >= 1 && ids(*a, Section::currentOrders).size() == 3; }));
  EXPECT_EQ(ids(*a, Section::currentOrders), (std::vector<std::string>{"cur1", "cur2", "cur3"}));
  EXPECT_EQ(ids(*a, Section::createNewOrder), (std::vector<std::string>{"create"}));
  EXPECT_EQ(ids(*a, Section::completedOrdersTitle), (std::vector<std::string>{"Completed orders"}));
  EXPECT_EQ(ids(*a, Section::completedOrders), (std::vector<std::string>{"done3", "done2", "done1"}));
  // Index paths are section, then item: 0 holds the current orders, 1 the create card, 2 the title
  // and 3 the finished orders. Both order sections share one kind of cell.
  EXPECT_EQ(a->reuseIdentifier({0, 0}), "OrderCell");
  EXPECT_EQ(a->reuseIdentifier({3, 0}), "OrderCell");
  EXPECT_EQ(a->reuseIdentifier({2, 0}), "HeaderCCell");

  // A later change of the collection is animated; the first load was not.
  store(storedOrder("cur4", OrderStatus::inProgress, 4));
  ASSERT_TRUE(eventually([&] { return ids(*a, Section::currentOrders).size() == 4; }));
  // The reload list is also written from the adapter's side, so it stays locked while it is
  // examined.
  std::lock_guard lock(mutex);
  ASSERT_GE(reloads.size(), 2u);
  EXPECT_FALSE(reloads.front());
  EXPECT_TRUE(reloads.back());
}

// The create card needs both the right to write and a workflow that manages orders; the three
// cases are one with both and two with one of them missing.
TEST_F(ManageOrders, TheCreateCardAndTheHeaderAppearOnlyWhenTheyApply) {
  struct Case {
    const char* name;
    bool mayWrite;
    ViewWorkflow workflow;
    bool card;
  };
  const Case cases[] = {{"writer managing", true, ViewWorkflow::manageEntity, true},
                        {"reader", false, ViewWorkflow::manageEntity, false},
                        {"filter creation", true, ViewWorkflow::filterCreation, false}};
  store(storedOrder("cur", OrderStatus::inProgress, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the adapter is made and bound, so its first reading of the permissions already
    // gives the case's value.
    permissions->mayWrite = c.mayWrite;
    auto a = makeAdapter();
    a->setWorkflow(c.workflow);
    a->bind();
    // Waiting for the order to arrive first makes the empty sections below mean something: before
    // the load every section would be empty.
    ASSERT_TRUE(eventually([&] { return ids(*a, Section::currentOrders).size() == 1; }));
    EXPECT_EQ(ids(*a, Section::createNewOrder).size(), c.card ? 1u : 0u);
    // Without finished orders neither their title nor their section shows.
    EXPECT_TRUE(ids(*a, Section::completedOrdersTitle).empty());
    EXPECT_TRUE(ids(*a, Section::completedOrders).empty());
  }
}

// An order without jobs has nothing outstanding and counts as complete, 1. One job of four gives
// 0.25, and an id the adapter does not know gives 0.
TEST_F(ManageOrders, EachOrderKeepsItsShareOfCompletedJobs) {
  store(storedOrder("nojobs", OrderStatus::inProgress, 1));
  store(withJobs(storedOrder("quarter", OrderStatus::inProgress, 2), 4, 1));
  auto a = makeAdapter();
  a->bind();
  ASSERT_TRUE(eventually([&] { return onGeneric([&] { return a->orderPercentages().size() == 2; }); }));
  EXPECT_FLOAT_EQ(a->percentage("nojobs"), 1.f);
  EXPECT_FLOAT_EQ(a->percentage("quarter"), 0.25f);
  EXPECT_FLOAT_EQ(a->percentage("unknown"), 0.f);
}

// A hand-over can arrive again, both before the first has been handled and after its order is in
// the list. The test sends two at once and a third once the order shows, and expects one stamping.
TEST_F(ManageOrders, AHandedOverOrderIsStoredAndItsKeysStampedOnceEvenWhenItComesTwice) {
  auto a = makeAdapter();
  a->bind();
  auto paid = storedOrder("paid", OrderStatus::notStarted, 5);
  a->entityModificationSubject.onNext(handOver(paid));
  a->entityModificationSubject.onNext(handOver(paid));
  ASSERT_TRUE(eventually([&] { return keys->lockCount() >= 1; }));
  ASSERT_TRUE(eventually([&] { return ids(*a, Section::currentOrders) == std::vector<std::string>{"paid"}; }));
  a->entityModificationSubject.onNext(handOver(paid));
  // Settle: another stamping would have come by now.
  onGeneric([] { return 0; });
  // The phantom order is the one whose keys still wait for their stamp, so its absence means that
  // the work has ended and the count below is final.
  ASSERT_TRUE(eventually([&] { return onGeneric([&] { return !a->phantomOrder(); }); }));
  EXPECT_EQ(keys->lockCount(), 1u);
}

// An order may be handed over twice with different contents: first owing 9.00, then paid. The
// second must be stored, or the card would go on showing a debt, but its keys already carry the
// stamp and are not stamped again.
TEST_F(ManageOrders, AnOrderRecordedPlacedAndUnpaidIsStoredAgainOncePaidAndItsKeysStampedOnce) {
  auto a = makeAdapter();
  a->bind();
  auto owing = storedOrder("owing", OrderStatus::notStarted, 5);
  owing.amountOwed = Decimal::parseOrZero("9.00");
  a->entityModificationSubject.onNext(handOver(owing));
  ASSERT_TRUE(eventually([&] { return keys->lockCount() == 1; })) << "its keys are marked as ordered at once";
  auto paid = owing;
  // Having no amount is what marks the order as paid, so the value is removed rather than set to
  // zero.
  paid.amountOwed.reset();
  a->entityModificationSubject.onNext(handOver(paid));
  ASSERT_TRUE(eventually([&] {
    return onGeneric([&] {
      const auto shown = a->items(Section::currentOrders);
      // The section still holds one order: the paid version has replaced the owing one under the
      // same id instead of standing beside it.
      return shown.size() == 1 && shown[0].as<OrderViewModel>() && !shown[0].as<OrderViewModel>()->amountOwed;
    });
  })) << "stored again, paid";
  onGeneric([] { return 0; });
  EXPECT_EQ(keys->lockCount(), 1u);
}

// failLocks stays true to the end, yet the last retry succeeds. The retry therefore does not
// repeat the first way of stamping through lockKeys; it writes the order's own keys through
// writeKeys.
TEST_F(ManageOrders, AFailedStampingIsKeptAndItsRetryWritesBatchesOf500Keys) {
  keys->failLocks = true;
  auto a = makeAdapter();
  std::vector<RetriableAction> retries;
  // Subscribed before bind and before the hand-over, since the alert for the first failure is one
  // of the things counted.
  a->retryAlerts.asObservable().subscribe([&](const std::pair<std::exception_ptr, RetriableAction>& r) {
    std::lock_guard lock(mutex);
    retries.push_back(r.second);
  });
  a->bind();
  auto paid = storedOrder("big", OrderStatus::notStarted, 5);
  // 1200 keys make two full batches and a remainder: 500 + 500 + 200.
  for (int i = 0; i < 1200; ++i) paid.translationKeys.push_back(key("k" + std::to_string(i)));
  a->entityModificationSubject.onNext(handOver(paid));
  ASSERT_TRUE(eventually([&] { return onGeneric([&] { return a->phantomOrder().has_value(); }); }));
  {
    // The lock ends with this block. The waits further down take the same mutex in their
    // predicates, and std::mutex cannot be locked twice by one thread.
    std::lock_guard lock(mutex);
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_EQ(retries[0], retriable(OrderRetriableAction::retryLockingKeys));
  }
  // A failed retry keeps the order for the next one.
  keys->failWrites = true;
  onGeneric([&] {
    a->relockOrderKeys(*a->phantomOrder());
    return 0;
  });
  // All three batches are attempted although the writer refuses each of them, and together they
  // lead to one more alert, not three.
  ASSERT_TRUE(eventually([&] { return keys->batchSizes().size() == 3; }));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return retries.size() == 2;
  }));
  // The order has to survive the failed round, because the next retry takes its keys from it.
  EXPECT_TRUE(onGeneric([&] { return a->phantomOrder().has_value(); }));

  keys->failWrites = false;
  onGeneric([&] {
    a->relockOrderKeys(*a->phantomOrder());
    return 0;
  });
  ASSERT_TRUE(eventually([&] { return onGeneric([&] { return !a->phantomOrder(); }); }));
  // Each round sends all the keys again from the start, giving two groups of 500, 500 and 200.
  EXPECT_EQ(keys->batchSizes(), (std::vector<std::size_t>{500, 500, 200, 500, 500, 200}));
}

// The order stream repeats whole orders, so the adapter has to remember which jobs it has already
// applied. The first store brings one finished job and one still in progress, and only the
// finished one is delivered.
TEST_F(ManageOrders, ADeliveredTranslationIsAppliedOnceWhateverTheOrderStreamRepeats) {
  auto order = storedOrder("deliv", OrderStatus::inProgress, 1);
  auto& de = order.translationsByLanguage["de"];
  de.language = language("de");
  de.jobInfos["1"] = {"k1", "de", PluralForm::other, 2, Decimal(), TranslationJobStatus::completed, std::string("Hallo")};
  de.jobInfos["2"] = {"k2", "de", PluralForm::other, 2, Decimal(), TranslationJobStatus::inprogress, std::nullopt};
  store(order);
  auto a = makeAdapter();
  a->bind();
  ASSERT_TRUE(eventually([&] { return keys->deliveries().size() == 1; }));
  // The order changes again (the second job delivered): only the new job is applied.
  de.jobInfos["2"].status = TranslationJobStatus::completed;
  // `de` refers into `order`, so the change is part of what the next store writes. The first job
  // goes along unchanged and must not be applied again.
  de.jobInfos["2"].translation = "Welt";
  store(order);
  ASSERT_TRUE(eventually([&] { return keys->deliveries().size() == 2; }));
  store(order);
  // Lets the jobs already queued on the adapter's scheduler finish, so a repeated delivery has its
  // chance to show before the final comparison.
  onGeneric([] { return 0; });
  ASSERT_TRUE(eventually([&] { return ids(*a, Section::currentOrders).size() == 1; }));
  EXPECT_EQ(keys->deliveries(), (std::vector<std::string>{"deliv:k1:Hallo", "deliv:k2:Welt"}));
}

// Uses the real writer on a stored key document. A value is held by an order while it carries that
// order's confirmation code; a delivery fills in the text and removes the code, which releases the
// value.
TEST_F(ManageOrders, ADeliveryWritesOnlyAValueTheOrderStillHoldsAndReleasesIt) {
  auto projects = client.projects;
  ProviderOrderKeyWriter writer(nullptr, client.networkScheduler, projects);
  auto keyDocument = projects->subDocument(ProjectSubCollection::translationKeys, "p1", "k1");
  // Values lie in a map under locale and plural form, joined as "de|~|other". The code "C-o" is
  // the one storedOrder gives the order "o", so this value is held by the order delivered below.
  keyDocument.setData({{"translations", platform::docdb::Map{{"de|~|other",
                                                              platform::docdb::Map{{"phrase", ""},
                                                                                   {"associatedConfirmationCode", "C-o"},
                                                                                   {"statusId", "st"}}}}}});
  // The delivery and the reads below must find this document on the backend, so the test waits
  // until the write has left the client.
  test::waitForPendingWrites(*client.db);
  auto order = storedOrder("o", OrderStatus::completed, 1);
  order.createdBy = "buyer";
  TranslationJobInfoViewModel job{"k1", "de", PluralForm::other, 1, Decimal(), TranslationJobStatus::completed,
                                  std::string("Hallo")};
  // The result tells whether something was written: true here, and false for a value no longer
  // held or a key that is missing.
  EXPECT_TRUE(await(writer.applyDelivery(order, job)));
  auto read = [&] {
    std::promise<platform::docdb::Map> done;
    // Read from the server and not from the cache, so the checks see what was really stored.
    keyDocument.getDocument(platform::docdb::Source::Server,
                            [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                              done.set_value(s.exists() ? s.data() : platform::docdb::Map{});
                            });
    return done.get_future().get();
  };
  auto value = *read().at("translations").ifMap()->at("de|~|other").ifMap();
  EXPECT_EQ(*value.at("phrase").ifString(), "Hallo");
  EXPECT_FALSE(value.count("associatedConfirmationCode"));
  EXPECT_EQ(*value.at("statusId").ifString(), "st");  // the rest of the value stays
  // The change is recorded under the order's creator, as nobody edits the key by hand when a
  // translation arrives.
  EXPECT_EQ(*value.at("modifiedBy").ifString(), "buyer");

  // Delivered again after the member edited it: the value is no longer held, nothing is written.
  keyDocument.setData({{"translations", platform::docdb::Map{{"de|~|other", platform::docdb::Map{{"phrase", "Servus"}}}}}},
                      true);
  test::waitForPendingWrites(*client.db);
  EXPECT_FALSE(await(writer.applyDelivery(order, job)));
  // The text the member typed stays: a repeated delivery must not bring back "Hallo" over
  // "Servus".
  EXPECT_EQ(*read().at("translations").ifMap()->at("de|~|other").ifMap()->at("phrase").ifString(), "Servus");
  // A key that does not exist gets nothing.
  job.keyId = "gone";
  EXPECT_FALSE(await(writer.applyDelivery(order, job)));
}

// Stamping marks the value each job will fill with the order's confirmation code. Key k1 already
// has a German text, which stays with its provider and gains the code. Key k2 has no value for the
// job's plural form, so an empty one is made to carry it.
TEST_F(ManageOrders, StampingKeepsAnExistingValueAndMakesAMissingOneEmpty) {
  auto order = storedOrder("o", OrderStatus::notStarted, 1);
  order.translationKeys = {key("k1"), key("k2")};
  auto existing = TranslationValueViewModel::blank();
  existing.localeId = InternedText("de");
  existing.pluralForm = PluralForm::other;
  existing.isBaseValue = false;
  existing = existing.withPlainPhrase("Hallo", TranslationProvidedBy::googleBot, "u9");
  // The map's key has to match the job's language and plural form exactly; any other spelling
  // would make stamping treat the value as missing.
  order.translationKeys[0].translationValues.insert_or_assign(InternedText("de|~|other"), existing);
  auto& de = order.translationsByLanguage["de"];
  de.jobInfos["1"] = {"k1", "de", PluralForm::other, 1, Decimal(), TranslationJobStatus::submitted, std::nullopt};
  de.jobInfos["2"] = {"k2", "de", PluralForm::one, 1, Decimal(), TranslationJobStatus::submitted, std::nullopt};
  // The time is passed in, so the stamped date can be compared exactly and does not depend on a
  // clock.
  const auto now = platform::docdb::Timestamp(1000, 0);
  const auto stamped = stampedOrderKeys(order, now);
  ASSERT_EQ(stamped.size(), 2u);
  const auto& kept = stamped[0].translationValues.at("de|~|other");
  EXPECT_EQ(kept.phrase.string, "Hallo");
  EXPECT_EQ(kept.providedBy, TranslationProvidedBy::googleBot);
  EXPECT_EQ(*kept.associatedConfirmationCode, "C-o");
  const auto& made = stamped[1].translationValues.at("de|~|one");
  EXPECT_TRUE(made.phrase.string.empty());
  EXPECT_FALSE(made.isBaseValue);
  EXPECT_EQ(*made.associatedConfirmationCode, "C-o");
  // A value made by stamping has no human author, so a fixed id marks where it came from.
  EXPECT_EQ(std::string(made.createdBy), kOrderLockAuthorId);
  EXPECT_TRUE(made.language->isAllLanguages());
  EXPECT_EQ(stamped[1].modifiedDate, now);
}

// A card has room for eight chips. Eight languages fill them; with nine, the last chip gives way
// to a count, so seven names and "+ 2 more" stand for 7 + 2 = 9.
TEST_F(ManageOrders, TheCardShowsItsLanguagesAsChipsAndItsProgressByStatus) {
  OrderCell cell;
  std::vector<KnownLanguage> nine;
  for (const char* id : {"de", "fr", "it", "es", "ja", "ko", "nl", "pt_BR", "sv"}) nine.push_back(language(id));
  struct Case {
    const char* name;
    std::size_t languages;
    OrderStatus status;
    std::size_t chips;
    bool progressShown;
  };
  const Case cases[] = {{"nine languages", 9, OrderStatus::completed, 8, true},
                        {"eight languages", 8, OrderStatus::inProgress, 8, true},
                        {"none", 0, OrderStatus::closed, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto order = storedOrder("o", c.status, 1);
    order.requestedTranslations.assign(nine.begin(), nine.begin() + static_cast<std::ptrdiff_t>(c.languages));
    // One cell goes through all the cases, as in a scrolling list. Without the reset, chips or
    // progress of the case before could remain, and the case without languages comes last to catch
    // that.
    cell.prepareForReuse();
    cell.configure(order, std::nullopt, std::nullopt,
                   UiState{false, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled, std::nullopt,
                           true},
                   {});
    const auto chips = cell.chips();
    ASSERT_EQ(chips.size(), c.chips);
    if (c.languages == 9) {
      EXPECT_EQ(chips.back()->languageName->text(), "+ 2 more");
    }
    if (c.languages == 8) {
      // The eighth chip is the eighth language itself: the count appears only when there is more
      // than the card can name.
      EXPECT_EQ(chips.back()->languageName->text().toStdString(), nine[7].localizedNameAndIdentifier);
    }
    EXPECT_EQ(!cell.progressViewContainer->isHidden(), c.progressShown);
    // The badges' texts paint in the colour set for their box: white on the open orders' blue.
    const bool open = c.status == OrderStatus::inProgress;
    for (QLabel* label : {static_cast<QLabel*>(cell.orderedByTitle), static_cast<QLabel*>(cell.orderDate)})
      EXPECT_EQ(label->palette().color(label->foregroundRole()),
                open ? QColor(Qt::white) : kitColor("color_dark_gray_text"));
    if (c.progressShown) {
      EXPECT_EQ(cell.progressView->value(), 0);  // no progress given: an empty bar
    }
  }
  auto done = storedOrder("o", OrderStatus::completed, 1);
  cell.configure(done, 0.5f, "50%",
                 UiState{false, ViewWorkflow::selectEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true},
                 {});
  EXPECT_EQ(cell.progressView->palette().color(QPalette::Highlight), kitColor("color_disabled_background"));
  EXPECT_EQ(cell.progressPercentage->text(), "50%");
  // The title uses the confirmation code "C-o", not the order's id.
  EXPECT_EQ(cell.orderName->text(), "Order C-o");
}

// Goes through the screen as a user does: click, Escape, arrow keys, Return and Space, in one
// window without panels. A summary or wizard therefore lands on the navigation stack, and the top
// controller tells what is open.
TEST_F(ManageOrders, TheScreenOpensAnOrdersSummaryByClickAndByEnterAndStartsTheWizard) {
  // One of four jobs is done, which the card shows as 25%.
  auto current = withJobs(storedOrder("cur", OrderStatus::inProgress, 1), 4, 1);
  current.orderedBy = "Ada Lovelace";
  current.keyCount = 4;
  current.wordCount = 12;
  current.requestedTranslations = {language("de"), language("fr"), language("it")};
  store(current);
  auto finished = storedOrder("done", OrderStatus::completed, 2);
  finished.orderedBy = "Grace Hopper";
  finished.requestedTranslations = {language("ja")};
  store(finished);

  // The list keeps every summary alive, so comparing its address with the top controller stays
  // valid even after the screen has been left.
  std::vector<std::shared_ptr<OrderReviewViewController>> summaries;
  int wizards = 0;
  auto summaryFactory = [&]() -> std::shared_ptr<OrderReviewViewController> {
    OrderReviewAdapter::Services s;
    s.currencyFormatter = std::make_shared<CurrencyFormatterImpl>();
    s.userSettingsProvider = scope;
    s.permissionResolver = permissions;
    s.languageProvider = &LanguageProviderImpl::shared();
    auto adapter = std::make_shared<OrderReviewAdapter>(generic, client.networkScheduler, s);
    summaries.push_back(std::make_shared<OrderReviewViewController>(generic, adapter, nullptr));
    return summaries.back();
  };
  auto wizardFactory = [&]() -> std::shared_ptr<CreateOrderViewController> {
    ++wizards;
    CreateOrderAdapter::Dependencies d;
    d.keysWithAttributes = [](const std::string&, const std::string&) {
      return rx::Observable<std::vector<TranslationKeyViewModel>>::just({key("home.title")});
    };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    d.userSettingsProvider = scope;
    d.newDocumentId = [] { return std::string("ORDER9"); };
    // One serial scheduler takes all three roles, so the wizard's steps run in the order they were
    // queued.
    d.genericScheduler = d.networkScheduler = d.computationScheduler = generic;
    return std::make_shared<CreateOrderViewController>(generic, std::make_shared<CreateOrderAdapter>(d),
                                                       CreateOrderViewController::Pages{});
  };
  auto screen = std::make_shared<ManageOrdersViewController>(generic, makeAdapter(), wizardFactory, summaryFactory);
  screen->workflow = ViewWorkflow::manageEntity;
  nav = std::make_shared<ui::NavigationController>(screen);
  window = std::make_unique<ui::Window>(nav);
  window->resize(900, 700);
  window->makeKeyAndVisible();
  ui::CollectionView* list = screen->mainCollectionView;
  // Four sections, with one order in the first and one in the last. The cell is awaited as well,
  // because the data can be there before the layout has made a cell for it.
  ASSERT_TRUE(waitUntil([&] {
    return list->numberOfSections() == 4 && list->numberOfItems(0) == 1 && list->numberOfItems(3) == 1 &&
           list->cellForItem({0, 0}) != nullptr;
  }));
  auto* card = dynamic_cast<OrderCell*>(list->cellForItem({0, 0}));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->orderedBy->text(), "Ada Lovelace");
  EXPECT_EQ(card->chips().size(), 3u);
  EXPECT_EQ(card->progressPercentage->text(), "25%");
  // The button starts disabled and is enabled when the permissions arrive, which may be after the
  // first cards.
  ASSERT_TRUE(waitUntil([&] { return screen->addNewBarButton && screen->addNewBarButton->isEnabled(); }));
  saveSettledScreenshot(*window, "manage-orders.png");
  {
    // The create card stands under the first order card, as wide as it.
    auto* create = dynamic_cast<CreateNewCCell*>(list->cellForItem({1, 0}));
    ASSERT_TRUE(create);
    // The two widgets have different parents, so both frames are converted to the viewport's
    // coordinates before they are compared.
    auto frameOf = [&](QWidget* w) { return QRect(w->mapTo(list->viewport(), QPoint()), w->size()); };
    const QRect order = frameOf(card->cardBackground), add = frameOf(create->createNewButtonContainer);
    EXPECT_EQ(add.left(), order.left());
    EXPECT_EQ(add.width(), order.width());
    EXPECT_GT(add.top(), order.bottom());
  }

  // A click on the card's middle opens its summary; Escape goes back to the list.
  QTest::mouseClick(card->cardBackground, Qt::LeftButton, {}, card->cardBackground->rect().center());
  ASSERT_TRUE(waitUntil([&] { return summaries.size() == 1 && nav->topViewController() == summaries[0].get(); }));
  EXPECT_EQ(summaries[0]->orderReviewAdapter->formOrder().id, "cur");
  EXPECT_EQ(summaries[0]->purpose, OrderSummaryPurpose::postPaymentReview);
  saveSettledScreenshot(*window, "manage-orders-summary.png");
  QTest::keyClick(summaries[0]->view(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == screen.get(); }));

  // The click made the card current: Down moves to the create card and back Up, Enter opens the order.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  // Section 1 is the create card: arrow keys reach it like an order, and reaching it selects it
  // without starting the wizard.
  EXPECT_EQ(list->indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{1, 0}}));
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);
  // A second summary is made for the same order. The existing one is changed in place only inside
  // panels, and this window has none.
  ASSERT_TRUE(waitUntil([&] { return summaries.size() == 2 && nav->topViewController() == summaries[1].get(); }));
  QTest::keyClick(summaries[1]->view(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == screen.get(); }));

  // Space on the create card starts the wizard, as Return does.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Space);
  // A count of exactly one shows that the arrow keys and the earlier Return did not start a
  // wizard.
  ASSERT_TRUE(waitUntil([&] { return wizards == 1 && nav->topViewController() != screen.get(); }));
  nav->popViewController(false);
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == screen.get(); }));

  // A click on the create card starts the wizard, whose paid order the list takes.
  auto* create = dynamic_cast<CreateNewCCell*>(list->cellForItem({1, 0}));
  ASSERT_TRUE(create);
  QTest::mouseClick(create->createNewButtonContainer, Qt::LeftButton, {},
                    create->createNewButtonContainer->rect().center());
  ASSERT_TRUE(waitUntil([&] { return wizards == 2 && nav->topViewController() != screen.get(); }));
  auto* wizard = dynamic_cast<CreateOrderViewController*>(nav->topViewController());
  ASSERT_TRUE(wizard);
  ASSERT_TRUE(wizard->orderTransactionObserver);
  // Calls the observer the screen gave to the wizard, in place of going through a payment. The
  // stamped key lock shows that the order went on from there to the list's adapter.
  wizard->orderTransactionObserver(handOver(storedOrder("fromwizard", OrderStatus::notStarted, 9)));
  ASSERT_TRUE(waitUntil([&] { return keys->lockCount() == 1; }));
}

// An order placed and unpaid: its card says so and what it owes; its
// summary's Pay opens the wizard at the choice of a card, for that order.
TEST_F(ManageOrders, AnUnpaidOrdersCardSaysWhatItOwesAndItsSummaryPaysItThroughTheWizard) {
  auto owing = withJobs(storedOrder("owing", OrderStatus::notStarted, 1), 3, 0);
  owing.orderedBy = "Ada Lovelace";
  owing.currency = SupportedCurrency::EUR;
  owing.amount = Decimal::parseOrZero("9.00");
  // The whole amount is still owed, so the card, the button and the wizard must all speak of the
  // same 9.00.
  owing.amountOwed = owing.amount;
  owing.translationsByLanguage["de"].currency = "EUR";
  owing.requestedTranslations = {language("de"), language("fr")};
  store(owing);

  std::vector<std::shared_ptr<OrderReviewViewController>> summaries;
  std::vector<std::shared_ptr<CreateOrderAdapter>> wizards;
  auto summaryFactory = [&]() -> std::shared_ptr<OrderReviewViewController> {
    OrderReviewAdapter::Services s;
    s.currencyFormatter = std::make_shared<CurrencyFormatterImpl>();
    s.userSettingsProvider = scope;
    s.permissionResolver = permissions;
    s.languageProvider = &LanguageProviderImpl::shared();
    auto adapter = std::make_shared<OrderReviewAdapter>(generic, client.networkScheduler, s);
    summaries.push_back(std::make_shared<OrderReviewViewController>(generic, adapter, nullptr));
    return summaries.back();
  };
  auto wizardFactory = [&]() -> std::shared_ptr<CreateOrderViewController> {
    CreateOrderAdapter::Dependencies d;
    d.keysWithAttributes = [](const std::string&, const std::string&) {
      return rx::Observable<std::vector<TranslationKeyViewModel>>::just({key("home.title")});
    };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    d.userSettingsProvider = scope;
    d.newDocumentId = [] { return std::string("ORDER9"); };
    d.genericScheduler = d.networkScheduler = d.computationScheduler = generic;
    // The adapter is kept apart from its screen, so the test can ask it for its step and its order
    // once the wizard is open.
    wizards.push_back(std::make_shared<CreateOrderAdapter>(d));
    return std::make_shared<CreateOrderViewController>(generic, wizards.back(), CreateOrderViewController::Pages{});
  };
  auto screen = std::make_shared<ManageOrdersViewController>(generic, makeAdapter(), wizardFactory, summaryFactory);
  screen->workflow = ViewWorkflow::manageEntity;
  nav = std::make_shared<ui::NavigationController>(screen);
  window = std::make_unique<ui::Window>(nav);
  window->resize(800, 600);
  window->makeKeyAndVisible();
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(waitUntil([&] { return list->numberOfSections() == 4 && list->cellForItem({0, 0}) != nullptr; }));
  auto* card = dynamic_cast<OrderCell*>(list->cellForItem({0, 0}));
  ASSERT_TRUE(card);
  // Currency formats may put a no-break space beside the sign. It is removed, so the comparison
  // does not depend on that detail.
  EXPECT_EQ(card->currentStatus->text().remove(QChar(0x00a0)), "Placed, unpaid: owes €9.00");
  saveSettledScreenshot(*window, "manage-orders-unpaid.png");

  QTest::mouseClick(card->cardBackground, Qt::LeftButton, {}, card->cardBackground->rect().center());
  ASSERT_TRUE(waitUntil([&] { return summaries.size() == 1 && nav->topViewController() == summaries[0].get(); }));
  QPushButton* pay = nullptr;
  // A save cell has two buttons, of which the layout shows one. The search takes the visible one
  // and runs again until the summary has built its cells.
  ASSERT_TRUE(waitUntil([&] {
    for (auto* cell : summaries[0]->view()->findChildren<EntitySaveCCell*>())
      for (QPushButton* b : {static_cast<QPushButton*>(cell->saveButton.data()), static_cast<QPushButton*>(cell->saveButtonMac.data())})
        if (b && b->isVisible()) pay = b;
    return pay != nullptr;
  })) << "the summary offers to pay what it owes";
  EXPECT_EQ(pay->text().remove(QChar(0x00a0)), "Pay €9.00");
  saveSettledScreenshot(*window, "manage-orders-unpaid-summary.png");
  QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
  // Resuming is queued behind the wizard's own first steps, so it is waited for and not expected
  // straight after the click.
  ASSERT_TRUE(waitUntil([&] { return wizards.size() == 1 && wizards[0]->isResumingOwed(); }));
  ASSERT_TRUE(waitUntil([&] { return wizards[0]->highlightedStep() == WizardStep::selectPaymentMethod; }));
  // The id is still "owing". "ORDER9", which newDocumentId would supply, would mean that the
  // wizard had made a second order and left the first unpaid.
  EXPECT_EQ(wizards[0]->buildOrder(false).id, "owing");
  EXPECT_EQ(wizards[0]->buildOrder(false).amountOwed, owing.amountOwed);
  saveSettledScreenshot(*window, "manage-orders-unpaid-wizard.png");
}

}  // namespace manage_orders_tests
}  // namespace tavrine
