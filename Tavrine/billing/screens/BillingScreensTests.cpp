// The billing-address list and form, and the payment-method step: managing an
// organisation's addresses (the first one added, the payment customer told),
// choosing an order's address, and choosing or adding a card against the
// payment service's fake.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unicode/locid.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <future>
#include <mutex>

#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/billing/screens/BillingAddressCell.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;

// Stands in for the service that sets up the payment customer: answers at once with the
// organisation it was given and notes the address id of each call. The mutex is there because the
// test polls calls() while the screen's rx chain may call in from another queue.
struct FakeUpdateOrg : UpdateOrgWithStripeId {
  std::mutex mutex;
  std::vector<std::string> addressIds;
  rx::Observable<Result> obtainStripeIdAndSaveItToOrgIfNecessary(const OrganizationViewModel& org,
                                                                 const std::optional<BillingAddressViewModel>& address,
                                                                 bool, std::shared_ptr<rx::PublishRelay<bool>>,
                                                                 bool) override {
    std::lock_guard lock(mutex);
    // A call without an address is recorded as an empty id, so calls() still counts it.
    addressIds.push_back(address ? address->id : "");
    return rx::Observable<Result>::just({org, false});
  }
  std::size_t calls() {
    std::lock_guard lock(mutex);
    return addressIds.size();
  }
};

BillingAddressViewModel address(const std::string& id, const std::string& name, int created) {
  auto a = BillingAddressViewModel::makeEmpty();
  a.id = id;
  a.orgId = "o1";
  a.name = name;
  a.email = "billing@" + id + ".example";
  a.addressLine1 = "12 Harbour Street";
  a.city = "Leith";
  a.postalCode = "EH6 6AB";
  // The country is looked up in the same shared table that makeForm() gives to the form, so tests
  // can also take this value and apply it there.
  a.country = LegacyCountryProviderImpl::shared().country("GBR");
  a.creationDate = platform::docdb::Timestamp(created, 0);
  a.modifiedDate = a.creationDate;
  return a;
}

// Builds the real address screens over one client of a test backend, with fakes for scope,
// permissions, remote sync and the payment customer. A test sets up its data or permissions, makes
// a screen with makeList() or makeForm(), then calls show() and drives the widgets.
class BillingScreens : public ::testing::Test {
 protected:
  // Runs once for each suite, and PaymentStep inherits it, so these calls must bear being made
  // twice in one process. Fixing the ICU locale keeps whatever reads it from depending on the
  // machine's settings.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // This body runs before any member is destroyed. The window goes first, then the navigation
  // controller with its screens, and the wait lets writes finish while the client's database still
  // exists.
  ~BillingScreens() override {
    window.reset();
    nav.reset();
    test::waitForPendingWrites(*client.db);
  }
  // Returns after the save has emitted a value, so a screen made afterwards finds the address. The
  // ASSERT leaves only this helper, not the test that called it.
  void store(const BillingAddressViewModel& a) {
    test::Events<BillingAddressViewModel> saved(provider->save(a).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
  }
  // Each call gives a new adapter over the fixture's shared provider, scope, permissions and
  // updateOrg. A test can therefore change permissions first and the adapter sees the change.
  std::shared_ptr<ManageAddressesAdapter> makeAdapter() {
    return std::make_shared<ManageAddressesAdapter>(generic, client.networkScheduler, provider, scope, permissions,
                                                    updateOrg, nullptr);
  }
  std::shared_ptr<CreateAddressViewController> makeForm() {
    // The country table is a singleton, so the shared pointer gets a deleter that does nothing;
    // the default one would delete a static object when the form goes.
    auto table = std::shared_ptr<const LegacyCountryProvider>(&LegacyCountryProviderImpl::shared(),
                                                              [](const LegacyCountryProvider*) {});
    // The form starts from the unknown country, which is why the tests apply one before they fill
    // in the address rows.
    auto form = std::make_shared<CreateAddressAdapter>(generic, generic, permissions, scope,
                                                       std::make_shared<test::FixedIds>(), table,
                                                       TavrineCountry::unknownCountry());
    return std::make_shared<CreateAddressViewController>(generic, form, AddressCountryPickers{});
  }
  std::shared_ptr<ManageAddressesViewController> makeList(ViewWorkflow workflow) {
    // The lambda makes a form only when the list asks for one. It captures the fixture, so the
    // screen must not ask after the fixture has gone.
    auto screen = std::make_shared<ManageAddressesViewController>(generic, makeAdapter(), [this] { return makeForm(); });
    // Set before applyWorkflowToAdapters(), which hands the value on to the adapters.
    screen->workflow = workflow;
    screen->applyWorkflowToAdapters();
    return screen;
  }
  // Puts the root into a navigation controller, so a pushed screen can be found through
  // nav->topViewController(). A second call replaces the earlier window. The fixed size keeps
  // layout and screenshots comparable between runs.
  void show(std::shared_ptr<BaseViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 560);
    window->makeKeyAndVisible();
  }

  // Work given to this scheduler runs on its own serial queue, not on the GUI thread. This is why
  // the tests poll with waitUntil() where a screen has to catch up.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  std::shared_ptr<FakeUpdateOrg> updateOrg = std::make_shared<FakeUpdateOrg>();
  test::Backend backend;
  // Made from backend, and used by provider below, so these three members must keep this order:
  // members are initialised in the order of their declaration.
  test::Client client = backend.client("c");
  std::shared_ptr<BillingAddressProvider2> provider = std::make_shared<BillingAddressProvider2>(
      client.networkQueue, client.networkScheduler, client.organizations, std::make_shared<test::FakeRemoteSync>());
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// Section 0 holds the stored addresses and section 1 the create-new card. The counts start at 0
// and 1 and end at 1 and 0, because the card is offered only while no address exists.
TEST_F(BillingScreens, TheFirstAddressIsAddedThroughTheFormAndThePaymentCustomerIsTold) {
  auto screen = makeList(ViewWorkflow::manageEntity);
  show(screen);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 2 && list->numberOfItems(1) == 1; }));
  EXPECT_EQ(list->numberOfItems(0), 0);
  ASSERT_TRUE(test::waitUntil([&] { return screen->addNewBarButton && screen->addNewBarButton->isEnabled(); }));
  test::saveSettledScreenshot(*window, "billing-addresses-empty.png");

  // The cast also checks that the row really is the create-new card; any other cell type gives
  // null and stops the test.
  auto* card = dynamic_cast<CreateNewCCell*>(list->cellForItem({1, 0}));
  ASSERT_TRUE(card);
  QTest::mouseClick(card->createNewButtonContainer, Qt::LeftButton, {},
                    card->createNewButtonContainer->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<CreateAddressViewController*>(nav->topViewController()); }));
  auto* form = static_cast<CreateAddressViewController*>(nav->topViewController());
  EXPECT_EQ(form->title(), "Add new");
  auto adapter = form->createAddressAdapter;
  // The country goes straight into the adapter because makeForm() passes empty country pickers, so
  // there is no picker to click through.
  adapter->applySelectedCountries({address("x", "", 0).country});
  // These calls hand over the text by field identifier, without keys or focus. Real typing has its
  // own test below.
  adapter->didChangeText("Seaside Games Ltd", CreateAddressAdapter::labelIdentifier);
  adapter->didChangeText("12 Harbour Street", CreateAddressAdapter::addressLine1Identifier);
  adapter->didChangeText("Leith", CreateAddressAdapter::cityIdentifier);
  adapter->didChangeText("EH6 6AB", CreateAddressAdapter::postalCodeIdentifier);
  adapter->didChangeText("accounts@seaside.example", CreateAddressAdapter::emailIdentifier);
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  // The button turns on some time after the last field is filled. The wait is needed because a
  // click on a disabled button does nothing.
  ASSERT_TRUE(test::waitUntil([&] { return save && save->isEnabled(); }));
  test::saveSettledScreenshot(*window, "billing-address-form.png");
  QTest::mouseClick(save, Qt::LeftButton);

  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); }));
  // The list follows the store by itself: the new address appears and the create-new card goes,
  // with no reload asked for here.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(0) == 1 && list->numberOfItems(1) == 0; }));
  auto* shown = dynamic_cast<BillingAddressCell*>(list->cellForItem({0, 0}));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->orgName->text(), "Seaside Games Ltd");
  EXPECT_TRUE(shown->orgAddress->text().contains("accounts@seaside.example"));
  // The call is made apart from the list's update, so it is waited for separately.
  EXPECT_TRUE(test::waitUntil([&] { return updateOrg->calls() == 1; }));
  EXPECT_TRUE(test::waitUntil([&] { return !screen->addNewBarButton->isEnabled(); }));
  // With an address stored, the add button opens nothing.
  screen->didRequestToAddNewEntity(nullptr);
  // The call above goes past the disabled button, so it shows that the screen itself refuses a
  // second address and not only the button's state.
  EXPECT_EQ(nav->topViewController(), screen.get());
  test::saveSettledScreenshot(*window, "billing-addresses-one.png");
}

// Guards against rows being rebuilt or moved while the user types. A rebuilt row would show up as
// a different QLineEdit, lost text or lost focus, and an inserted row as a changed position.
TEST_F(BillingScreens, TypingInTheFormKeepsEachFieldWhereTheUserIs) {
  auto form = makeForm();
  show(form);
  ui::CollectionView* list = form->mainCollectionView;
  window->activateWindow();
  // QApplication::focusWidget() gives null while no window of the application is active, so the
  // focus checks below depend on this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(0) == 1; }));
  form->createAddressAdapter->applySelectedCountries({address("x", "", 0).country});
  // The enum value serves as the section index. The name field sits in section 0, the street and
  // city in this section.
  const int fields = static_cast<int>(CreateAddressSection::addressForm);
  // The rows of the address section are waited for after the country is applied, so that the loop
  // below does not start before they exist.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(fields) >= 3; }));
  // Lets pending reloads and layout run out before positions are measured.
  QTest::qWait(100);
  // Looks the cell up afresh on each call instead of keeping a pointer, so a replaced cell is
  // noticed. Gives null when the row has no cell or one of another type.
  auto fieldAt = [&](ui::IndexPath path) {
    auto* cell = dynamic_cast<FreeFormCCell*>(list->cellForItem(path));
    return cell ? cell->freeFormText.data() : nullptr;
  };
  // Each field clicked and typed into in turn: the rows under the mouse stay put and keep their text.
  std::vector<std::pair<ui::IndexPath, QString>> typed = {
      {{0, 0}, "Seaside Games Ltd"}, {{fields, 0}, "12 Harbour Street"}, {{fields, 1}, "Leith"}};
  for (const auto& [path, text] : typed) {
    QLineEdit* field = fieldAt(path);
    ASSERT_TRUE(field) << path.section << "/" << path.item;
    // Measured in window coordinates before the click, so scrolling as well as shifted rows would
    // change it.
    const QPoint at = field->mapTo(window.get(), field->rect().center());
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    QTest::keyClicks(field, text);
    // Gives a reload caused by the typing time to happen before the checks; without it they could
    // pass too early.
    QTest::qWait(50);
    EXPECT_EQ(fieldAt(path), field) << text.toStdString();
    EXPECT_EQ(field->text(), text);
    EXPECT_EQ(field->mapTo(window.get(), field->rect().center()), at) << text.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), field) << text.toStdString();
  }
  // A second pass over all the fields, since typing in a later one could still have emptied an
  // earlier one.
  for (const auto& [path, text] : typed) EXPECT_EQ(fieldAt(path)->text(), text);
  test::saveSettledScreenshot(*window, "billing-address-typed.png");
}

// In the order workflow the list is a single choice. The address chosen earlier is marked on
// opening, another one replaces it, and the observer gets only the last choice.
TEST_F(BillingScreens, ChoosingAnOrdersAddressRestoresTheEarlierChoiceAndGoesOnWithTheNewOne) {
  store(address("A1", "Seaside Games Ltd", 100));
  // Created at 200, after A1 at 100. The test expects A1 in row 0 and B2 in row 1, although by
  // name "GmbH" would come before "Ltd".
  store(address("B2", "Seaside Games GmbH", 200));
  auto screen = makeList(ViewWorkflow::orderCreation);
  // Set before the screen is shown, so the choice is restored when the addresses arrive, not by a
  // later update.
  screen->manageAddressesAdapter->previouslySelectedEntityIds = {"A1"};
  screen->setWizardStep(WizardStep::selectBillingAddress);
  std::vector<EntityPayload> sent;
  screen->billingAddressObserver = [&](const EntityPayload& p) { sent.push_back(p); };
  show(screen);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 2 && list->numberOfItems(0) == 2; }));
  EXPECT_EQ(list->numberOfItems(1), 0);  // no create-new card while addresses exist
  QPushButton* next = screen->macStyleBottomBar->primaryButton;
  // The restored choice alone is enough to go on: the next button is enabled before anything has
  // been clicked.
  ASSERT_TRUE(test::waitUntil([&] { return next->isEnabled() && list->isSelected({0, 0}); }));

  auto* second = dynamic_cast<BillingAddressCell*>(list->cellForItem({0, 1}));
  ASSERT_TRUE(second);
  // The click goes to the list's viewport at the place of the cell, so it takes the list's own way
  // of selecting a row.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second->geometry().center());
  // Selection and icon are checked for both rows, since the icons could lag behind the selection.
  // The first cell is looked up again on each poll because the list may replace it.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* first = dynamic_cast<BillingAddressCell*>(list->cellForItem({0, 0}));
    return list->isSelected({0, 1}) && !list->isSelected({0, 0}) &&
           second->multiPurposeButton->imageName() == "icon_selected_circle" && first &&
           first->multiPurposeButton->imageName() == "icon_not_selected_circle";
  }));
  test::saveSettledScreenshot(*window, "billing-address-choose.png");
  QTest::mouseClick(next, Qt::LeftButton);
  // There is no wait here: the observer has to be called within the click itself.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].navigationIntent, NavigationIntent::goForward);
  EXPECT_EQ(sent[0].wizardStep, WizardStep::selectBillingAddress);
  ASSERT_NE(sent[0].first<BillingAddressViewModel>(), nullptr);
  EXPECT_EQ(sent[0].first<BillingAddressViewModel>()->id, "B2");
  // One entity only, so the earlier choice A1 is not sent along with B2.
  EXPECT_EQ(sent[0].data.size(), 1u);
  screen->didSelectBack();
  ASSERT_EQ(sent.size(), 2u);
  // Going back sends an empty payload even though B2 is still chosen; the observer has to tell the
  // two cases apart by navigationIntent.
  EXPECT_TRUE(sent[1].data.empty());
  EXPECT_EQ(sent[1].navigationIntent, NavigationIntent::goBack);
  // Choosing among stored addresses does not touch the payment customer, unlike adding the first
  // one.
  EXPECT_EQ(updateOrg->calls(), 0u);
}

// Tests the adapter without a screen. Lacking write permission must both turn the add button off
// and leave the create-new section empty, although no address is stored.
TEST_F(BillingScreens, AReaderSeesTheAddressesButCannotAddOne) {
  permissions->mayWrite = false;
  auto adapter = makeAdapter();
  adapter->setWorkflow(ViewWorkflow::manageEntity);
  // Subscribed before bind(), so a value sent during binding is not missed.
  test::Events<bool> addEnabled(adapter->enableAddNewAddressButtonRelay.asObservable());
  adapter->bind();
  ASSERT_TRUE(addEnabled.waitForValues(1));
  EXPECT_FALSE(addEnabled.values().back());
  EXPECT_TRUE(adapter->items(ManageAddressesSection::createNewAddress).empty());
}

// ---- the payment-method step

class FixedKeys : public platform::payment::CustomerKeyProvider {
 public:
  // Answers at once on the calling thread. The customer id in the answer appears in the path of
  // the saved-cards request, and its secret in the Authorization header of the attach request.
  void createCustomerKey(const std::string&, KeyCompletion completion) override {
    completion(R"({"secret":"ek_1","customerId":"cus_9"})", nullptr);
  }
};

// Notes each callback as a short word in the order of arrival, so a test can compare the whole
// sequence, for example "select pm_new" and then "finish".
struct RecordingOptionsDelegate : PaymentOptionsDelegate {
  std::vector<std::string> calls;
  void paymentOptionsDidFinish(PaymentOptionsViewController&) override { calls.push_back("finish"); }
  void paymentOptionsDidCancel(PaymentOptionsViewController&) override { calls.push_back("cancel"); }
  void paymentOptionsDidSelect(PaymentOptionsViewController&, const platform::payment::PaymentMethodOption& o) override {
    calls.push_back("select " + o.id);
  }
  void paymentOptionsDidFailToLoad(PaymentOptionsViewController&, std::exception_ptr error) override {
    calls.push_back("failed");
    failure = error;
  }
  // The error of the latest failure, kept so that a test can read its description after the sheet
  // has closed.
  std::exception_ptr failure;
};

// The payment service's documented answers.
constexpr const char* kSavedCards =
    R"({"object": "list", "data": [{"id": "pm_old", "type": "card", "card": {"brand": "visa", "last4": "1881"}}]})";
// Brand and last four digits become the label on screen, here "Visa 4242"; the id is what the
// selection is compared by.
constexpr const char* kNewCard = R"({"id": "pm_new", "type": "card", "card": {"brand": "visa", "last4": "4242"}})";
// Served with status 402. Its message is the text the sheet must show word for word.
constexpr const char* kDeclined =
    R"({"error": {"type": "card_error", "code": "card_declined", "message": "Your card was declined."}})";

// Adds a fake HTTP server to the address fixture. The REST service and the HTTP client are the
// real ones, so these tests also check the requests that go out.
class PaymentStep : public BillingScreens {
 protected:
  void SetUp() override {
    BillingScreens::SetUp();
    // Saving a new card to the customer is a second request after creating it. Its answer is the
    // same for all the tests, so it is registered once here.
    server.on("POST", "/v1/payment_methods/pm_new/attach", {200, R"({"id": "pm_new", "customer": "cus_9"})"});
  }
  // Each call makes a new context and service, so a chosen card does not carry over from one
  // container to the next.
  std::shared_ptr<StripeComponents> components() {
    auto service = std::make_shared<platform::payment::RestPaymentService>(
        platform::payment::RestPaymentSettings{server.url("/"), "pk_test_1", "2024-06-01", ""},
        std::make_shared<platform::http::HttpClientImpl>());
    return std::make_shared<StripeComponents>(
        std::make_shared<platform::payment::CustomerContext>(std::make_shared<FixedKeys>(), service), service,
        PaymentConfiguration{});
  }
  // An order's payment step, shown, telling `delegate` what the user chose.
  std::shared_ptr<StripePaymentContainer> shownPaymentStep(std::shared_ptr<RecordingOptionsDelegate> delegate) {
    auto container = std::make_shared<StripePaymentContainer>(generic, components());
    container->workflow = ViewWorkflow::orderCreation;
    // The container locks its delegate before each use and does not own it. The caller's own
    // pointer must therefore live as long as the step; this move gives up only the parameter's
    // copy.
    container->delegate = std::move(delegate);
    show(container);
    return container;
  }
  // Gives the sheet only while it is presented, and null before it opens or after it closes, so
  // tests can also poll it to see whether the sheet is up.
  PaymentOptionsViewController* options(StripePaymentContainer& container) {
    auto* sheet = dynamic_cast<ui::NavigationController*>(container.presentedViewController());
    return sheet ? dynamic_cast<PaymentOptionsViewController*>(sheet->topViewController()) : nullptr;
  }
  platform::http::test::FakeServer server;
};

// Follows one card through the whole step: refused, retried, added, chosen, named on the page, and
// kept when the reopened options are cancelled.
TEST_F(PaymentStep, ANewCardIsAddedChosenAndNamedAndItsNumberIsNotKept) {
  server.on("GET", "/v1/customers/cus_9/payment_methods", {200, kSavedCards});
  server.on("POST", "/v1/payment_methods", {402, kDeclined});
  auto delegate = std::make_shared<RecordingOptionsDelegate>();
  auto container = shownPaymentStep(delegate);
  // The options open without a tap.
  ASSERT_TRUE(test::waitUntil([&] { return options(*container) && options(*container)->savedMethods->count() == 1; }));
  auto* sheet = options(*container);
  // With nothing chosen yet neither Done nor the page's next button works, and the change button
  // is hidden.
  EXPECT_FALSE(sheet->doneButton->isEnabled());
  EXPECT_FALSE(container->selectPaymentMac->isVisible());
  EXPECT_FALSE(container->macStyleBottomBar->primaryButton->isEnabled());

  // Typed key by key because the grouping of digits hangs on textEdited, which a setText() would
  // not emit.
  QTest::keyClicks(sheet->cardNumber, "4000000000000002");
  QTest::keyClicks(sheet->cardExpiry, "10/29");
  QTest::keyClicks(sheet->cardCvc, "321");
  QTest::mouseClick(sheet->addCardButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->statusLabel->text() == "Your card was declined."; }));
  EXPECT_EQ(sheet->savedMethods->count(), 1);
  test::saveScreenshot(*sheet->view()->window(), "payment-card-declined.png");

  server.on("POST", "/v1/payment_methods", {200, kNewCard});
  // Only the number is typed again. A refused card leaves all three fields filled, so the expiry
  // and the code from above are still there.
  sheet->cardNumber->clear();
  QTest::keyClicks(sheet->cardNumber, "4242424242424242");
  EXPECT_EQ(sheet->cardNumber->text(), "4242 4242 4242 4242");
  QTest::mouseClick(sheet->addCardButton, Qt::LeftButton);
  // Two rows: the saved pm_old and the new pm_new. Done is on because an added card is chosen at
  // once.
  ASSERT_TRUE(test::waitUntil([&] { return sheet->savedMethods->count() == 2 && sheet->doneButton->isEnabled(); }));
  EXPECT_TRUE(sheet->cardNumber->text().isEmpty());
  EXPECT_TRUE(sheet->cardCvc->text().isEmpty());
  // The card went to the payment service with the publishable key, and was saved with the customer's key.
  const auto sent = server.requests();
  ASSERT_GE(sent.size(), 2u);
  // Counted from the end: adding a card sends a create request and then an attach request, after
  // the earlier ones for the saved cards and the refused card.
  EXPECT_EQ(sent[sent.size() - 2].path, "/v1/payment_methods");
  // The body is form-encoded, so the brackets of card[number] appear as %5B and %5D. The spaces
  // shown in the field are not sent.
  EXPECT_NE(sent[sent.size() - 2].body.find("card%5Bnumber%5D=4242424242424242"), std::string::npos);
  EXPECT_EQ(sent[sent.size() - 2].header("Authorization"), "Bearer pk_test_1");
  EXPECT_EQ(sent.back().path, "/v1/payment_methods/pm_new/attach");
  EXPECT_EQ(sent.back().header("Authorization"), "Bearer ek_1");
  EXPECT_EQ(container->stripeComponents->paymentContext->selectedPaymentOption()->id, "pm_new");
  test::saveScreenshot(*sheet->view()->window(), "payment-options.png");

  QTest::mouseClick(sheet->doneButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return container->presentedViewController() == nullptr; }));
  ASSERT_TRUE(test::waitUntil([&] { return container->instructionLabel->text() == "Pay with Visa 4242"; }));
  // The Mac button is the one shown, so the tests run with runningInMac set; its counterpart must
  // stay hidden.
  EXPECT_TRUE(container->selectPaymentMac->isVisible());
  EXPECT_FALSE(container->selectPayment->isVisible());
  EXPECT_TRUE(container->macStyleBottomBar->primaryButton->isEnabled());
  // Adding the card reports it once, and Done adds only "finish": the choice is not reported a
  // second time.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"select pm_new", "finish"}));
  test::saveSettledScreenshot(*window, "payment-method-chosen.png");

  // Change opens the options again; cancelling them leaves the choice.
  QTest::mouseClick(container->selectPaymentMac, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return options(*container) != nullptr; }));
  QTest::mouseClick(options(*container)->cancelButton, Qt::LeftButton);
  // The third call after "select pm_new" and "finish". It comes only after the sheet has been
  // dismissed, hence the wait.
  ASSERT_TRUE(test::waitUntil([&] { return delegate->calls.size() == 3; }));
  EXPECT_EQ(delegate->calls.back(), "cancel");
  EXPECT_EQ(container->selectedPaymentOption->id, "pm_new");
}

// Return in the card's code adds the card; the sheet's own Return (Done, on
// with a saved card chosen) does not close it with the earlier choice.
TEST_F(PaymentStep, ReturnInTheCardsCodeAddsTheCardAndLeavesTheOptionsOpen) {
  server.on("GET", "/v1/customers/cus_9/payment_methods", {200, kSavedCards});
  server.on("POST", "/v1/payment_methods", {200, kNewCard});
  auto delegate = std::make_shared<RecordingOptionsDelegate>();
  auto container = shownPaymentStep(delegate);
  ASSERT_TRUE(test::waitUntil([&] { return options(*container) && options(*container)->savedMethods->count() == 1; }));
  auto* sheet = options(*container);
  QListWidget* saved = sheet->savedMethods;
  // Choosing the saved card enables Done, the sheet's default button. Only then could a stray
  // Return close the sheet with pm_old.
  QTest::mouseClick(saved->viewport(), Qt::LeftButton, {}, saved->visualItemRect(saved->item(0)).center());
  ASSERT_TRUE(test::waitUntil([&] { return sheet->doneButton->isEnabled(); }));
  QTest::keyClicks(sheet->cardNumber, "4242424242424242");
  QTest::keyClicks(sheet->cardExpiry, "10/29");
  QTest::keyClicks(sheet->cardCvc, "321");
  QTest::keyClick(sheet->cardCvc, Qt::Key_Return);
  // Checked right after the key, before the added card arrives, and again after it below.
  ASSERT_EQ(options(*container), sheet);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->savedMethods->count() == 2; }));
  EXPECT_EQ(container->stripeComponents->paymentContext->selectedPaymentOption()->id, "pm_new");
  EXPECT_EQ(options(*container), sheet);
  EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "finish"), 0);
  test::saveScreenshot(*sheet->view()->window(), "payment-card-added-with-return.png");
  // Keys other than Return go on to the sheet: Escape in the field leaves it.
  QTest::keyClick(sheet->cardNumber, Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return container->presentedViewController() == nullptr; }));
}

// The saved cards' answer may come after the user added a card: neither the
// card's refusal nor the added card is lost to it.
TEST_F(PaymentStep, ALateListOfSavedCardsKeepsWhatTheUserDidMeanwhile) {
  // Both outcomes go through the same steps, each with its own gate, delegate and container; the
  // trace names the round in a failure message.
  for (const bool accepted : {false, true}) {
    SCOPED_TRACE(accepted ? "a card added" : "a card declined");
    auto gate = std::make_shared<std::promise<void>>();
    // A shared_future can be copied into the server's handler and waited on more than once, which
    // a plain future does not allow.
    std::shared_future<void> released = gate->get_future().share();
    // Opens the gate on request, or at the end of the scope when an ASSERT leaves early. Otherwise
    // the server's handler would go on waiting for an answer that never comes.
    struct Release {
      std::shared_ptr<std::promise<void>> gate;
      bool done = false;
      // The flag matters because the destructor calls this again, and a second set_value() on one
      // promise throws.
      void operator()() { if (!done) gate->set_value(), done = true; }
      ~Release() { (*this)(); }
    } release{gate};
    // Holds back only the list of saved cards; the request that adds a card has to be answered
    // while this one waits.
    server.onRequest("GET", "/v1/customers/cus_9/payment_methods", [released](const auto&) {
      released.wait();
      return platform::http::test::CannedResponse{200, kSavedCards};
    });
    server.on("POST", "/v1/payment_methods",
              accepted ? platform::http::test::CannedResponse{200, kNewCard}
                       : platform::http::test::CannedResponse{402, kDeclined});
    auto delegate = std::make_shared<RecordingOptionsDelegate>();
    auto container = shownPaymentStep(delegate);
    // The number of saved cards cannot be the sign here, since their answer is held back, so the
    // test waits for the entry field.
    ASSERT_TRUE(test::waitUntil([&] { return options(*container) && options(*container)->cardNumber->isVisible(); }));
    auto* sheet = options(*container);
    // Compares whole labels, so it looks for a certain card wherever it stands in the list.
    auto shows = [&](const char* label) { return !sheet->savedMethods->findItems(label, Qt::MatchExactly).isEmpty(); };
    QTest::keyClicks(sheet->cardNumber, accepted ? "4242424242424242" : "4000000000000002");
    QTest::keyClicks(sheet->cardExpiry, "10/29");
    QTest::keyClicks(sheet->cardCvc, "321");
    QTest::mouseClick(sheet->addCardButton, Qt::LeftButton);
    if (accepted)
      ASSERT_TRUE(test::waitUntil([&] { return shows("Visa 4242") && sheet->doneButton->isEnabled(); }));
    else
      ASSERT_TRUE(test::waitUntil([&] { return sheet->statusLabel->text() == "Your card was declined."; }));
    // From here on the saved cards arrive at a sheet that already shows the user's result.
    release();
    ASSERT_TRUE(test::waitUntil([&] { return shows("Visa 1881"); })) << "the saved cards arrive";
    if (accepted) {
      EXPECT_TRUE(shows("Visa 4242")) << "the added card stays";
      // The late answer is merged with the added card: one row for each, neither replaced nor
      // doubled.
      EXPECT_EQ(sheet->savedMethods->count(), 2);
      EXPECT_TRUE(sheet->doneButton->isEnabled());
      EXPECT_EQ(container->stripeComponents->paymentContext->selectedPaymentOption()->id, "pm_new");
    } else {
      EXPECT_EQ(sheet->statusLabel->text(), "Your card was declined.") << "the refusal stays shown";
      test::saveScreenshot(*sheet->view()->window(), "payment-card-declined-before-the-saved-cards.png");
    }
  }
}

// Null components stand for a payment service that is not set up. The sheet still opens, reports
// the failure and closes again.
TEST_F(PaymentStep, WithoutThePaymentServiceTheOptionsFailToLoad) {
  auto container = std::make_shared<StripePaymentContainer>(generic, nullptr);
  container->workflow = ViewWorkflow::orderCreation;
  auto delegate = std::make_shared<RecordingOptionsDelegate>();
  container->delegate = delegate;
  show(container);
  ASSERT_TRUE(test::waitUntil([&] { return !delegate->calls.empty(); }));
  // Exactly one call: closing the sheet after a failure is not also reported as a cancel.
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"failed"});
  // It says which setting is missing, and that nothing was charged.
  const auto said = castToTavrineError(delegate->failure);
  ASSERT_TRUE(said);
  EXPECT_NE(said->errorDescription().find("paymentPublishableKey"), std::string::npos) << said->errorDescription();
  EXPECT_NE(said->errorDescription().find("Nothing was charged"), std::string::npos) << said->errorDescription();
  EXPECT_TRUE(test::waitUntil([&] { return container->presentedViewController() == nullptr; }));
}

TEST_F(PaymentStep, TheCardRowShowsTheMethodAndForgetsItOnReuse) {
  // The cell has no parent widget, so the test owns it and deletes it at the end.
  auto* cell = loadCellFromNib<CreditCardCell>();
  cell->configure(PaymentMethodViewModel{"Visa 4242", true, std::nullopt});
  EXPECT_EQ(cell->creditCardLabel->text(), "Visa 4242");
  EXPECT_EQ(cell->cellImage->imageName(), "icon_generic_credit_card");
  // A cell waiting for reuse must show nothing of the card it had before.
  cell->prepareForReuse();
  EXPECT_TRUE(cell->creditCardLabel->text().isEmpty());
  EXPECT_FALSE(cell->cellImage->hasImage());
  delete cell;
}

}  // namespace
}  // namespace tavrine
