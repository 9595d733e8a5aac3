// The order screens in a window: the quote page with its lines and Next, the
// review before payment whose Submit waits for the payment's end, the add-ons
// page, a language's breakdown sheet and the wizard's steps beside a page.
#include <gtest/gtest.h>

#include <atomic>

#include <unicode/locid.h>

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/modules/orders/screens/OrderCostRows.h"
#include "Tavrine/modules/orders/screens/OrderScopeCells.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/orders/adapters/OrderTestSupport.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/KeysInScopeView.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/rows/WizardRows.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/ui/AlertController.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using namespace tavrine::test;

// Two priced lines, 2.50 and 1.25, come to 3.75, the amount the first test expects Next to hand
// on. The cloned pair adds a third row without a price: fr_CA takes its text from fr, so the row
// reads "Included" and leaves the sum as it is.
GengoQuoteResult quote() {
  GengoQuoteResult q;
  q.acceptedOrders = {priced("fr", "2.50", 10), priced("de", "1.25", 5)};
  q.clonedLanguages = {{language("fr_CA"), language("fr")}};
  return q;
}

// The doubles the tests steer (quotes, payments, jobs, scope, backend) come from the base class.
// GoogleTest builds a new fixture for each test, so answers set in one test don't carry over to
// the next.
class OrderScreens : public ::testing::Test, protected OrderReviewDoubles {
 protected:
  // Runs once, before the suite's first test. The ICU default locale is pinned to en_US because
  // the tests compare formatted money such as "CA$3.702" letter by letter, and a computer set to
  // another region would write it differently.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Points the backend host at the local fake server, overwriting a value already in the
  // environment. It has to happen before a screen sends its first request, or
  // backend.requestCount() would not see it.
  void SetUp() override { ::setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", backend.url("/").c_str(), 1); }
  // The window goes first, then the fixture's hold on the controller it shows. The variable is
  // removed because the process environment outlives the fixture, and the address belongs to this
  // fixture's server.
  void TearDown() override {
    window.reset();
    nav.reset();
    ::unsetenv("TAVRINE_DEVELOPMENT_BACKEND_HOST");
  }
  // One controller class serves both the quote page and the review before payment; `purpose` tells
  // them apart. The screen comes back unshown, so that a caller can still set its step, order and
  // observers before show(). The lambda builds a new breakdown sheet at each call and captures the
  // fixture, so it must not be called after the fixture is gone.
  std::shared_ptr<OrderReviewViewController> makeReview(OrderSummaryPurpose purpose) {
    auto adapter = std::make_shared<OrderReviewAdapter>(generic, network, reviewServices());
    auto screen = std::make_shared<OrderReviewViewController>(generic, adapter, [this] {
      return std::make_shared<OrderScopeViewController>(generic, std::make_shared<OrderScopeAdapter>(generic));
    });
    screen->purpose = purpose;
    screen->workflow = ViewWorkflow::orderCreation;
    return screen;
  }
  // Puts the page under a navigation controller of its own, in a real window, since clicks, focus
  // and screenshots need laid-out, visible widgets. The wizard tests pass a larger size because a
  // list of steps stands beside the page there.
  void show(std::shared_ptr<BaseViewController> root, QSize size = {760, 560}) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(size);
    window->makeKeyAndVisible();
  }
  // The quote page of order(), in a window, its quote `q`; what Next hands on goes to `sent`.
  std::shared_ptr<OrderReviewViewController> showQuote(const GengoQuoteResult& q, std::vector<EntityPayload>& sent) {
    // The quote is copied into the answer, so the caller's `q` may go away before the screen asks
    // for it.
    quotes->answers = {[q] { return rx::Single<GengoQuoteResult>::just(q); }};
    auto screen = makeReview(OrderSummaryPurpose::getQuote);
    screen->setWizardStep(WizardStep::getQuote);
    screen->orderReviewAdapter->setFormOrder(order());
    // Writes into the caller's vector by reference, so the vector must live for as long as the
    // screen can still report. It is set before show(), so nothing the screen sends once visible
    // can be missed.
    screen->orderSummaryObserver = [&sent](const EntityPayload& p) { sent.push_back(p); };
    show(screen);
    return screen;
  }
  // The payment context of the review `screen`, with a card chosen.
  static std::shared_ptr<PaymentContext> cardChosenOn(const std::shared_ptr<OrderReviewViewController>& screen) {
    // The screen becomes the context's delegate, so what the context does after requestPayment()
    // comes back to the same screen. Tests capture the returned pointer in their payment observer,
    // which keeps the context alive until the payment has run.
    auto context = std::make_shared<PaymentContext>();
    context->setDelegate(std::static_pointer_cast<PaymentContextDelegate>(screen));
    context->setSelectedPaymentOption(platform::payment::PaymentMethodOption{"pm_1", "Visa 4242", true});
    return context;
  }
  // No amount is set here: the 3.75 the first test finds in the order handed on must therefore
  // come from the quote. Tests that begin at the review, past the quote, fill in the amount and
  // the priced lines themselves.
  static OrderViewModel order() {
    auto o = OrderViewModel::makeEmpty("ORDER1");
    o.translationKeys = {key("k1"), key("k2")};
    o.requestedTranslations = {language("de"), language("fr"), language("fr_CA")};
    o.addons = {OrderAddon::proQuality};
    return o;
  }

  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// One screen is taken through three stages: its lines, the sheet behind an information button, and
// Next. The order matters, as the payloads are counted exactly: one before Next is clicked, two
// after.
TEST_F(OrderScreens, TheQuoteShowsItsLinesAndNextHandsTheQuotedOrderOn) {
  std::vector<EntityPayload> sent;
  auto screen = showQuote(quote(), sent);
  QPushButton* next = screen->macStyleBottomBar->primaryButton;
  ui::CollectionView* list = screen->mainCollectionView;
  const int lines = static_cast<int>(OrderReviewSection::orderLineItem);
  // The quote arrives through schedulers, so the rows are waited for and not read at once. The
  // number of sections is tested first, which keeps the row count from being asked of a section
  // that does not exist yet. The three rows are the two priced languages and the cloned one.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 20 && list->numberOfItems(lines) == 3; }));
  ASSERT_TRUE(test::waitUntil([&] { return next->isEnabled(); }));
  // Empty because nothing holds the order back. When a quote cannot be ordered, this description
  // carries the reason, as the test of the blocked quotes checks.
  EXPECT_TRUE(next->accessibleDescription().isEmpty());
  // The cloned language comes after the two priced lines, hence row 2. A row drawn by another kind
  // of cell makes the cast null, and the assertion below stops the test before it is used.
  auto* included = dynamic_cast<LanguageCostCell*>(list->cellForItem({lines, 2}));
  ASSERT_TRUE(included);
  EXPECT_EQ(included->cost->text(), "Included");
  test::saveSettledScreenshot(*window, "order-quote.png");
  EXPECT_EQ(test::unnamedControls(window.get()).join("; ").toStdString(), "") << "a language's information button has a name";
  // Each line's (i) is heard by the language it is about, with what it tells as its description.
  QStringList heard;
  for (int row = 0; row < 3; ++row) {
    auto* line = dynamic_cast<LanguageCostCell*>(list->cellForItem({lines, row}));
    ASSERT_TRUE(line);
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(line->infoButton);
    ASSERT_TRUE(told);
    const QString name = told->text(QAccessible::Name);
    const QString about = QStringLiteral("More information about ");
    // Cutting off the fixed opening leaves the language: "More information about German" leaves
    // "German", and the visible explanation in the same row has to begin with that word. A button
    // that named its neighbour's language would fail here.
    EXPECT_TRUE(name.startsWith(about) && line->explanation->text().startsWith(name.mid(about.size())))
        << name.toStdString() << " / " << line->explanation->text().toStdString();
    EXPECT_FALSE(told->text(QAccessible::Description).isEmpty()) << name.toStdString();
    heard << name;
  }
  // With duplicates removed, three names must remain for three rows. Two buttons that sounded
  // alike would leave two, and a listener could not tell them apart.
  heard.removeDuplicates();
  EXPECT_EQ(heard.size(), 3) << heard.join(", ").toStdString();
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(included->infoButton)->text(QAccessible::Description).contains("charged once"));

  // A language's info opens its breakdown.
  auto* french = dynamic_cast<LanguageCostCell*>(list->cellForItem({lines, 1}));
  ASSERT_TRUE(french);
  QTest::mouseClick(french->infoButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() != nullptr; }));
  // The sheet is presented inside a navigation controller of its own, so the breakdown is that
  // controller's top page and not the presented controller itself.
  auto* sheet = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  auto* scopeSheet = dynamic_cast<OrderScopeViewController*>(sheet->topViewController());
  ASSERT_TRUE(scopeSheet);
  // The same controller can show other scopes; these two checks prove that the information button
  // opened it as a cost breakdown, with the key and description part hidden.
  EXPECT_EQ(scopeSheet->excludedKeysAdapter->displayScope, DisplayScope::costBreakdown);
  EXPECT_FALSE(scopeSheet->keyAndDescriptionContainer->isVisible());
  test::saveScreenshot(*scopeSheet->view()->window(), "order-breakdown.png");
  // Closed before going on, because Next belongs to the page behind the sheet.
  scopeSheet->dismiss(false);

  // The quote itself was told to the wizard, for its count of keys; Next hands the order on.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].navigationIntent, NavigationIntent::notApplicable);
  QTest::mouseClick(next, Qt::LeftButton);
  // Read straight after the click, without a wait: Next must hand the order on within the click
  // itself.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].navigationIntent, NavigationIntent::goForward);
  EXPECT_EQ(sent[1].wizardStep, WizardStep::getQuote);
  // 2.50 for one language plus 1.25 for the other. The cloned language adds nothing.
  EXPECT_EQ(sent[1].first<OrderViewModel>()->amount.toString(), "3.75");
}

// A quote that cannot be ordered says why, and what to do, before any
// payment, and Next stays off: three jobs at half a cent come to less than the
// card-payment service charges; a quote in yen is in no currency an order is
// paid in.
// A price between the currency's cents: the lines show the service's own
// precision and the total the amount held, beside the lines' sum; the keys the
// quote left out are counted by why.
TEST_F(OrderScreens, AQuoteBetweenTheCentsShowsLinesThatAddUpAndTheKeysLeftOut) {
  const CurrencyFormatterImpl formatter;
  GengoQuoteResult q;
  for (const char* locale : {"de", "fr"}) {
    // Three words at 1.234 make 3.702 a line, and two such lines add up to 7.404, which falls
    // between 7.40 and 7.41. That gap between sum and payable amount is what this test is about.
    auto line = priced(locale, "3.702", 3, {"k1"});
    line.currency = "CAD";
    line.unitCost = line.usdUnitCost = Decimal::parseOrZero("1.234");
    // Formatted exactly, so the third decimal survives into the row. Rounded to cents, the line
    // would no longer agree with its unit price times its words.
    line.formattedAmount = formatter.formatExact(line.amount, "CAD");
    q.acceptedOrders.push_back(line);
  }
  q.currency = "CAD";
  // k2 is left out as a whole key, while both lines order k1. One such key with an empty base
  // phrase gives the row "1 key has no base text" checked further down.
  q.excludedKeys = {UntranslatableKey{"k2", key("k2"), CannotTranslateReason::emptyBasePhrase}};
  q.excludedTranslations = {};
  std::vector<EntityPayload> sent;
  auto screen = showQuote(q, sent);
  ui::CollectionView* list = screen->mainCollectionView;
  const int lines = static_cast<int>(OrderReviewSection::orderLineItem);
  const int total = static_cast<int>(OrderReviewSection::orderTotal);
  const int excluded = static_cast<int>(OrderReviewSection::numberOfExcludedKeysInOrder);
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 20 && list->numberOfItems(total) == 1; }));
  auto* german = dynamic_cast<LanguageCostCell*>(list->cellForItem({lines, 0}));
  ASSERT_TRUE(german);
  EXPECT_TRUE(german->explanation->text().contains("CA$1.234 x 3 words")) << german->explanation->text().toStdString();
  EXPECT_EQ(german->cost->text(), "CA$3.702");
  auto* sum = dynamic_cast<TotalCostCell*>(list->cellForItem({total, 0}));
  ASSERT_TRUE(sum);
  const QString said = sum->totalCost->text();
  // The sum 7.404 is rounded up to the next cent, 7.41; rounding to the nearest would give 7.40
  // and hold less than the lines cost. The space after 7.41 in the expected start rules out
  // further digits there, and the exact sum must stand in the same text.
  EXPECT_TRUE(said.startsWith("Total: CA$7.41 ") && said.contains("CA$7.404")) << said.toStdString();
  // Compares the text's width in the label's own font with the room inside the label, so a total
  // that is cut off on the right fails even though text() would still return it whole.
  EXPECT_LE(sum->totalCost->fontMetrics().horizontalAdvance(said), sum->totalCost->contentsRect().width()) << "shown whole";
  auto* left = dynamic_cast<ReadOnlyCCell*>(list->cellForItem({excluded, 0}));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->formValue->text(), "1 key has no base text");
  test::saveSettledScreenshot(*window, "order-quote-between-cents.png");
}

TEST_F(OrderScreens, AQuoteThatCannotBeOrderedSaysWhyAndNextStaysOff) {
  // The parts in `said` are looked up one by one in the notice, so the wording between them may
  // change without breaking the test.
  struct Case {
    const char* what;
    const char* amount;
    const char* currency;
    std::vector<std::string> said;
    const char* screenshot;
  };
  // The two cases fail for different reasons. 0.015 is in dollars, a currency that is accepted,
  // but far below $0.50; 300 in yen is no tiny amount and is refused for its currency.
  const std::vector<Case> cases{
      {"below the least charge", "0.015", "USD", {"no less than $0.50", "Add keys or languages"},
       "order-quote-below-least-charge.png"},
      {"in a currency no order is paid in", "300", "JPY",
       {"prices this order in JPY", "paid only in USD, CAD, EUR", "Nothing was held or charged"},
       "order-quote-currency-not-taken.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GengoQuoteResult q;
    q.acceptedOrders = {priced("fr", c.amount, 3)};
    // The currency is held both by the line and by the quote, and the line also carries its amount
    // as ready text. All three are set together, so the page does not show a dollar text beside a
    // yen quote.
    q.acceptedOrders[0].currency = c.currency;
    q.acceptedOrders[0].formattedAmount = CurrencyFormatterImpl().format(q.acceptedOrders[0].amount, true, c.currency);
    q.currency = c.currency;
    std::vector<EntityPayload> sent;
    auto screen = showQuote(q, sent);
    QPushButton* next = screen->macStyleBottomBar->primaryButton;
    ui::CollectionView* list = screen->mainCollectionView;
    const int explanation = static_cast<int>(OrderReviewSection::orderExplanation);
    ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 20 && list->numberOfItems(explanation) == 1; }));
    auto* notice = dynamic_cast<FooterCCell*>(list->cellForItem({explanation, 0}));
    ASSERT_TRUE(notice);
    const QString said = notice->calloutLabel->text();
    for (const auto& part : c.said) EXPECT_TRUE(said.contains(QString::fromStdString(part))) << said.toStdString();
    EXPECT_FALSE(next->isEnabled());
    // The notice and the button must say the same thing word for word: someone who reaches the
    // disabled button by screen reader then hears the reason without having to find the notice.
    EXPECT_EQ(next->accessibleDescription(), said) << "why Next is off is heard on it";
    test::saveSettledScreenshot(*window, c.screenshot);
    EXPECT_EQ(test::unnamedControls(window.get()).join("; ").toStdString(), "");
    // Neither the click nor Return on the list goes on to the payment.
    QTest::mouseClick(next, Qt::LeftButton);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    // The page may send payloads that don't move the wizard, as the accepted quote does with
    // notApplicable. So the test looks for a goForward among them and does not demand an empty
    // list.
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(),
                             [](const EntityPayload& p) { return p.navigationIntent == NavigationIntent::goForward; }));
    EXPECT_EQ(backend.requestCount(), 0u) << "no hold asked for";
    // Taken down at the end of each pass, while the `sent` that the observer writes to is still
    // alive. The next case then starts with a new window.
    window.reset();
    nav.reset();
  }
}

// A language's breakdown lists what it orders and, under them, what it leaves
// out with the reason: the left-out row is an ordered row too, and must still
// be drawn as the one it is.
TEST_F(OrderScreens, TheBreakdownShowsTheTranslationsLeftOutWithTheirReason) {
  // The sheet is fed directly through its adapter, without a quote page or a request, so the rows
  // depend on nothing but the two jobs below.
  auto adapter = std::make_shared<OrderScopeAdapter>(generic);
  LangOrderViewModel german;
  german.language = language("de");
  german.wordCount = 4;
  // The ordered job is for k1 and the left-out one for k2. Both name the key by id, and the
  // snapshots further down use the same ids, which is how a row finds the phrase it shows.
  german.jobInfos["1"] = TranslationJobInfoViewModel{"k1", "de", PluralForm::other, 4, Decimal(), {}, std::nullopt};
  german.excludedJobs = {ExcludedJobInfoViewModel{"k2", "de", PluralForm::other,
                                                  CannotTranslateReason::includedInAnotherOrder, "ORDER0"}};
  KeySnapshot start, stop;
  start.id = "k1";
  start.key = "start";
  start.basePhrase = "Start the run";
  stop.id = "k2";
  stop.key = "stop";
  stop.basePhrase = "Stop";
  // Both snapshots are passed, also the one whose translation is left out: its row shows the base
  // phrase "Stop" and needs the key's text for it.
  adapter->setCostBreakdown({start, stop}, german);
  auto sheet = std::make_shared<OrderScopeViewController>(generic, adapter);
  show(sheet, {600, 440});
  ui::CollectionView* list = sheet->mainView;
  const int excluded = static_cast<int>(OrderScopeSection::excludedTranslations);
  ExcludedTranslationCell* row = nullptr;
  // The condition also stores the cell, so `row` is set once the wait succeeds. It starts again
  // from null at each try, and waits for the reason's text too, because a row may exist before its
  // text is filled in.
  ASSERT_TRUE(test::waitUntil([&] {
    row = list->numberOfSections() > excluded && list->numberOfItems(excluded) == 1
              ? dynamic_cast<ExcludedTranslationCell*>(list->cellForItem({excluded, 0}))
              : nullptr;
    return row && !row->exclusionReason->text().isEmpty();
  }));
  EXPECT_EQ(row->translationText->text(), "Stop");
  auto* ordered = dynamic_cast<IncludedTranslationCell*>(
      list->cellForItem({static_cast<int>(OrderScopeSection::includedTranslations), 0}));
  // The section above must hold k1's phrase, not k2's. Together with the check on "Stop" this
  // shows that the two kinds of row have not changed places.
  ASSERT_TRUE(ordered);
  EXPECT_EQ(ordered->translationText->text(), "Start the run");
  test::saveSettledScreenshot(*window, "order-breakdown-left-out.png");
}

TEST_F(OrderScreens, SubmitStaysDisabledUntilThePaymentIsOverAndThePaidOrderGoesOn) {
  // The backend's answer and the payment double's outcome below use the same id, pi_1, so the
  // payment confirmed is the one that was authorized.
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_1","clientSecret":"pi_1_secret"})"});
  payments->outcomes = {{platform::payment::ConfirmationStatus::succeeded, "pi_1", std::nullopt, false}};
  auto screen = makeReview(OrderSummaryPurpose::prePaymentReview);
  screen->setWizardStep(WizardStep::reviewOrder);
  auto o = order();
  o.amount = Decimal::parseOrZero("3.75");
  o.translationsByLanguage["de"] = priced("de", "3.75", 15);
  o.billingAddress.name = "Seaside Games Ltd";
  o.billingAddress.addressLine1 = "12 Harbour Street";
  o.paymentMethod = PaymentMethodViewModel{"Visa 4242", true, std::nullopt};
  screen->orderReviewAdapter->setFormOrder(o);
  auto context = cardChosenOn(screen);
  std::vector<EntityPayload> sent;
  screen->orderSummaryObserver = [&](const EntityPayload& p) { sent.push_back(p); };
  int payRequests = 0;
  // Takes the place of the wizard, which this test leaves out: the screen announces that payment
  // begins, and the observer asks the context to pay. The context's delegate is the screen, so the
  // result returns there. Capturing `context` by value keeps it alive for as long as the observer
  // is set.
  screen->paymentProcessingObserver = [&, context](bool) {
    ++payRequests;
    context->requestPayment();
  };
  show(screen);
  QPushButton* submit = screen->macStyleBottomBar->primaryButton;
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil(
      [&] { return list->numberOfSections() == 20 && list->numberOfItems(static_cast<int>(OrderReviewSection::paymentMethod)) == 1; }));
  EXPECT_EQ(submit->text(), "Submit");
  EXPECT_TRUE(submit->isEnabled());
  // The scope's key is shown whole beside its value.
  auto* keys = dynamic_cast<ReadOnlyCCell*>(list->cellForItem({static_cast<int>(OrderReviewSection::numberOfKeysInOrder), 0}));
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->formKey->text().toStdString(), "Number of keys in scope:");
  // A label narrower than its size hint would cut its text. text() would not show that, so the
  // width is compared as well.
  EXPECT_GE(keys->formKey->width(), keys->formKey->sizeHint().width());
  test::saveSettledScreenshot(*window, "order-review.png");
  QTest::mouseClick(submit, Qt::LeftButton);
  // The click is delivered before mouseClick returns, so Submit has to be off at once, before an
  // answer from the backend. Waiting for that answer would leave time for a second payment.
  EXPECT_FALSE(submit->isEnabled());
  QTest::mouseClick(submit, Qt::LeftButton);  // a second press changes nothing
  ASSERT_TRUE(test::waitUntil([&] { return sent.size() == 1; }));
  // Exactly one request to pay and one to the backend, although Submit was pressed twice. They are
  // counted after the paid order has been handed on, when the whole run is over.
  EXPECT_EQ(payRequests, 1);
  EXPECT_EQ(backend.requestCount(), 1u);
  // This test never sets G-77, so finding it in the order proves that the order was placed through
  // the doubles before it was handed on.
  EXPECT_EQ(sent[0].first<OrderViewModel>()->serviceProviderOrderId, "G-77");
  EXPECT_EQ(sent[0].wizardStep, WizardStep::reviewOrder);
}

// The service priced the order otherwise at Submit: the alert and Submit both
// lead back to the quote, and neither holds anything on the card again.
TEST_F(OrderScreens, AfterThePriceMovedTheReviewLeadsToANewQuoteAndHoldsNothing) {
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_1","clientSecret":"pi_1_secret"})"});
  // The payment itself succeeds and the refusal below comes from the step that orders the jobs.
  // The test thus covers a failure after money was held, where another try could hold it twice.
  payments->outcomes = {{platform::payment::ConfirmationStatus::succeeded, "pi_1", std::nullopt, false}};
  // The type OrderPriceMoved is kept by storing it in an exception_ptr. The refusal is thus more
  // than its message: it arrives as its own kind of error.
  jobs->refusal = std::make_exception_ptr(OrderPriceMoved(TavrineError::unableToSubmitTranslationOrder(
      "the order's payment holds 7.41 CAD but the service prices its jobs at 7.40 USD; the payment was released and "
      "nothing was ordered; get a new quote and pay again")));
  auto screen = makeReview(OrderSummaryPurpose::prePaymentReview);
  screen->setWizardStep(WizardStep::reviewOrder);
  auto o = order();
  o.amount = Decimal::parseOrZero("7.41");
  o.currency = SupportedCurrency::CAD;
  o.translationsByLanguage["de"] = priced("de", "7.41", 6);
  o.translationsByLanguage["de"].currency = "CAD";
  o.paymentMethod = PaymentMethodViewModel{"Visa 4242", true, std::nullopt};
  screen->orderReviewAdapter->setFormOrder(o);
  auto context = cardChosenOn(screen);
  std::vector<EntityPayload> sent;
  screen->orderSummaryObserver = [&](const EntityPayload& p) { sent.push_back(p); };
  screen->paymentProcessingObserver = [context](bool) { context->requestPayment(); };
  show(screen);
  QPushButton* submit = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainCollectionView->numberOfSections() == 20; }));
  QTest::mouseClick(submit, Qt::LeftButton);
  ui::AlertController* alert = nullptr;
  // The alert is assigned inside the condition, and the wait also asks that it be visible: the
  // button is clicked and a screenshot taken next, and both need it on the screen.
  ASSERT_TRUE(test::waitUntil([&] {
    return (alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController())) && alert->view()->isVisible();
  }));
  EXPECT_TRUE(alert->buttonFor("Get a new quote")) << "the button says where it goes";
  // A Retry would pay again for an order whose price no longer holds, so the alert must not offer
  // one.
  EXPECT_FALSE(alert->buttonFor("Retry"));
  EXPECT_EQ(submit->text(), "Get a new quote");
  // Submit stays on here, unlike while a payment runs, because it now leads to the quote. Someone
  // who has closed the alert still has a way on.
  EXPECT_TRUE(submit->isEnabled());
  test::saveSettledScreenshot(*window, "order-review-price-moved.png");
  test::saveScreenshot(*alert->view()->window(), "order-review-price-moved-alert.png");
  QPushButton* requote = alert->buttonFor("Get a new quote");
  QTest::mouseClick(requote, Qt::LeftButton, {}, requote->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  ASSERT_EQ(sent.size(), 1u);
  // The payload says both that the wizard goes back and how far: its data is the step to return
  // to, getQuote, and not merely the step before.
  EXPECT_EQ(sent[0].navigationIntent, NavigationIntent::goBack);
  ASSERT_TRUE(sent[0].first<WizardStep>());
  EXPECT_EQ(*sent[0].first<WizardStep>(), WizardStep::getQuote);
  // Submit, now named for it, goes the same way.
  QTest::mouseClick(submit, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(*sent[1].first<WizardStep>(), WizardStep::getQuote);
  // The one request is the first Submit's. Neither the alert's button nor the second press on
  // Submit has added one, and the count of confirmations below says the same of the card.
  EXPECT_EQ(backend.requestCount(), 1u) << "held once, never again";
  EXPECT_EQ(payments->confirmations, 1);
}

TEST_F(OrderScreens, TheAddonsPageTicksTheProfessionalLevelAndHandsItOnWithTheBrief) {
  // The brief is put on the project and never typed on the page, so finding it in the payload
  // shows that the page reads it from there. A changed copy is published through accept(), so that
  // whoever observes the project gets it.
  auto project = scope->project.value();
  project.brief = "A puzzle game for children";
  scope->project.accept(project);
  auto screen = std::make_shared<OrderAddonsViewController>(generic, std::make_shared<OrderAddonsAdapter>(generic, scope));
  screen->workflow = ViewWorkflow::orderCreation;
  screen->setWizardStep(WizardStep::orderAddons);
  std::vector<EntityPayload> sent;
  screen->addonSelectionObserver = [&](const EntityPayload& p) { sent.push_back(p); };
  show(screen);
  ui::CollectionView* list = screen->mainCollectionView;
  const int addons = static_cast<int>(OrderAddonsSection::translationAddons);
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 9 && list->numberOfItems(addons) == 1; }));
  auto* card = dynamic_cast<OptionWCheckmarkCell*>(list->cellForItem({addons, 0}));
  ASSERT_TRUE(card);
  // The card's background takes the click, as the person would tick the option anywhere on the
  // card and not on a small box.
  QTest::mouseClick(card->cardBackground, Qt::LeftButton, {}, card->cardBackground->rect().center());
  EXPECT_TRUE(card->isCellSelected);
  test::saveSettledScreenshot(*window, "order-addons.png");
  QTest::mouseClick(screen->macStyleBottomBar->primaryButton, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  const auto* chosen = sent[0].first<OrderAddonsAndProjectBrief>();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->addons.size(), 1u);
  EXPECT_EQ(chosen->brief, "A puzzle game for children");
  EXPECT_EQ(sent[0].entityType, EntityType::exportOptions);
}

TEST_F(OrderScreens, TheWizardShowsItsStepsAndThePageOfTheCurrentOne) {
  CreateOrderAdapter::Dependencies d;
  // Both arguments are ignored, so whatever project is asked for has the same two keys. That is
  // where the 2 in the scope notice comes from.
  d.keysWithAttributes = [](const std::string&, const std::string&) {
    return rx::Observable<std::vector<TranslationKeyViewModel>>::just({key("home.title"), key("home.body")});
  };
  d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
  d.userSettingsProvider = scope;
  d.newDocumentId = [] { return std::string("ORDER7"); };
  // One scheduler plays all three parts, so the wizard's work is not spread over several queues.
  d.genericScheduler = d.networkScheduler = d.computationScheduler = generic;
  auto adapter = std::make_shared<CreateOrderAdapter>(d);
  // The wizard gets its pages from factories. This test gives it just the two pages it visits, the
  // add-ons and the quote.
  CreateOrderViewController::Pages pages;
  pages.orderAddons = [this] {
    return std::make_shared<OrderAddonsViewController>(generic, std::make_shared<OrderAddonsAdapter>(generic, scope));
  };
  GengoQuoteResult q;
  // Prices home.title alone, although the wizard has two keys in scope. The notice on the quote
  // page must therefore end as "Keys selected: 2 (1 in the order)".
  q.acceptedOrders = {priced("de", "1.25", 5, {"home.title"})};
  quotes->answers = {[q] { return rx::Single<GengoQuoteResult>::just(q); }};
  pages.orderReview = [this] { return makeReview(OrderSummaryPurpose::getQuote); };
  auto wizard = std::make_shared<CreateOrderViewController>(generic, adapter, pages);
  wizard->viewPurpose = ViewPurpose::create;
  show(wizard, {1000, 620});
  ui::CollectionView* steps = wizard->mainTableView;
  ASSERT_TRUE(test::waitUntil([&] { return steps->numberOfSections() == 1 && steps->numberOfItems(0) == 8; }));
  // Sent by hand in place of a first page's own signal. The keys' count in the notice is awaited
  // before the steps are walked through.
  adapter->didFirstScreenLoadSubject.onNext(true);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->keysInScopeView->scopeNotice->text().contains("2"); }));
  EntityPayload forward;
  // One payload is used for both steps: first it completes the scope, then, with its step changed
  // and German added as data, the languages. After the second the wizard must show the add-ons
  // page.
  forward.navigationIntent = NavigationIntent::goForward;
  forward.wizardStep = WizardStep::selectScope;
  adapter->selectedEntitySubject.onNext(forward);
  forward.wizardStep = WizardStep::selectLanguage;
  forward.data = {ui::AnyHashable(language("de"))};
  adapter->selectedEntitySubject.onNext(forward);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->orderAddonsVC && wizard->shownPage == wizard->orderAddonsVC; }));
  ASSERT_TRUE(test::waitUntil([&] {
    auto* row = dynamic_cast<WizardStepTCell*>(steps->cellForItem({0, 2}));
    return row && adapter->highlightedStep() == WizardStep::orderAddons;
  }));
  // The scope line keeps off the column's top edge, its text in line with the steps' names.
  auto* firstStep = dynamic_cast<WizardStepTCell*>(steps->cellForItem({0, 0}));
  ASSERT_TRUE(firstStep);
  QLabel* notice = wizard->keysInScopeView->scopeNotice;
  // The notice and the step's name have different parents, so their positions are first mapped to
  // the wizard's view. Comparing their own x() values would mean nothing.
  const QPoint noticeAt = notice->mapTo(wizard->view(), QPoint(0, 0));
  EXPECT_EQ(noticeAt.x(), firstStep->processName->mapTo(wizard->view(), QPoint(0, 0)).x());
  // The gap goes through scaledPoints, so the check holds at other interface scales too.
  EXPECT_GE(wizard->keysInScopeView->mapTo(wizard->view(), QPoint(0, 0)).y(), scaledPoints(8));
  test::saveSettledScreenshot(*window, "order-wizard.png");
  // Go back on the page steps back in the wizard.
  QTest::mouseClick(wizard->orderAddonsVC->macStyleBottomBar->cancelButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->highlightedStep() == WizardStep::selectLanguage; }));
  // On the quote page the scope's notice tells how many of the chosen keys the quote priced.
  adapter->selectedEntitySubject.onNext(forward);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->shownPage == wizard->orderAddonsVC; }));
  QTest::mouseClick(wizard->orderAddonsVC->macStyleBottomBar->primaryButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->getQuoteVC && wizard->shownPage == wizard->getQuoteVC; }));
  ASSERT_TRUE(test::waitUntil([&] { return notice->text() == "Keys selected: 2 (1 in the order)"; }))
      << notice->text().toStdString();
  // The quote page reports a quote it has shown with an intent of notApplicable, which may update
  // the notice but must not complete the step. Only a goForward from Next accepts the quote.
  EXPECT_FALSE(adapter->isComplete(WizardStep::getQuote)) << "a quote shown is not yet accepted";
  test::saveSettledScreenshot(*window, "order-wizard-quote.png");
}

// Without the payment service's settings on this computer, the payment step
// says which is missing and that nothing was charged; OK (Return) closes it.
TEST_F(OrderScreens, WithoutThePaymentSettingsThePaymentStepSaysWhichAndThatNothingWasCharged) {
  CreateOrderAdapter::Dependencies d;
  d.keysWithAttributes = [](const std::string&, const std::string&) {
    return rx::Observable<std::vector<TranslationKeyViewModel>>::just({key("home.title")});
  };
  d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
  d.userSettingsProvider = scope;
  d.newDocumentId = [] { return std::string("ORDER8"); };
  d.genericScheduler = d.networkScheduler = d.computationScheduler = generic;
  auto adapter = std::make_shared<CreateOrderAdapter>(d);
  CreateOrderViewController::Pages pages;
  pages.paymentContainer = [this] {
    // What the factory builds when the settings are missing: no payment service.
    auto container = std::make_shared<StripePaymentContainer>(generic, nullptr);
    container->workflow = ViewWorkflow::orderCreation;
    return container;
  };
  auto wizard = std::make_shared<CreateOrderViewController>(generic, adapter, pages);
  wizard->viewPurpose = ViewPurpose::create;
  show(wizard, {1000, 620});
  // Jumps straight to the payment step, without the steps before it, which is why no other page's
  // factory is set.
  wizard->showStepPage(WizardStep::selectPaymentMethod);
  ui::AlertController* alert = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    return (alert = dynamic_cast<ui::AlertController*>(wizard->presentedViewController())) && alert->view()->isVisible();
  }));
  // Title and text are each optional and are joined, so the test does not depend on which of them
  // names the missing settings.
  const std::string said = alert->message().value_or("") + " " + alert->alertTitle().value_or("");
  EXPECT_NE(said.find("paymentServiceHost"), std::string::npos) << said;
  EXPECT_NE(said.find("paymentPublishableKey"), std::string::npos) << said;
  EXPECT_NE(said.find("Nothing was charged"), std::string::npos) << said;
  // The page's bar has the way back every step has, in sight and on top.
  QPushButton* back = wizard->stripePaymentContainer->macStyleBottomBar->cancelButton;
  // isVisible() stays true for a button that another widget covers. So the window is also asked
  // which widget lies at the button's centre, and the answer must be the button itself.
  const auto reachable = [&](QWidget* b) {
    return b->isVisible() && window->childAt(b->mapTo(window.get(), b->rect().center())) == b;
  };
  EXPECT_TRUE(reachable(back)) << "Go back is hidden or covered";
  EXPECT_EQ(back->text().toStdString(), platform::strings::localized("go_back"));
  EXPECT_FALSE(wizard->pageNextButton->isVisible()) << "the scope page's Next belongs to the scope page";
  test::saveSettledScreenshot(*window, "order-payment-not-set-up.png");
  test::saveScreenshot(*alert->view()->window(), "order-payment-not-set-up-alert.png");
  // A real key press goes to the widget with the focus, so Return is sent there. If the alert's
  // window has none, it goes to the alert's view.
  QTest::keyClick(alert->view()->window()->focusWidget() ? alert->view()->window()->focusWidget() : alert->view(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->presentedViewController() == nullptr; }));
  // A second wait, because the alert's closing and the change of step are separate events and the
  // step may follow a little later.
  EXPECT_TRUE(test::waitUntil([&] { return adapter->highlightedStep() == WizardStep::selectBillingAddress; }))
      << "OK leads back to the billing address";
  EXPECT_EQ(backend.requestCount(), 0u) << "nothing was asked of the backend, nothing charged";

  // Shown again, with its alert closed: Go back clicked with the mouse steps back too,
  // though the options sheet has long gone.
  wizard->showStepPage(WizardStep::selectPaymentMethod);
  ASSERT_TRUE(test::waitUntil([&] {
    return (alert = dynamic_cast<ui::AlertController*>(wizard->presentedViewController())) && alert->view()->isVisible();
  }));
  // Closed from the code and not by OK, so the alert does not step back. What moves the wizard
  // next must be the click on Go back.
  alert->dismiss(false);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->presentedViewController() == nullptr; }));
  // Atomic, so the count stays sound whichever thread the relay reports on while this thread polls
  // it.
  std::atomic<int> cancelled{0};
  auto counting = adapter->didCancelPaymentFlowRelay.asObservable().subscribe([&](bool) { ++cancelled; });
  // Fetched again, as showing the step a second time may have built a new container with a new
  // bar; the old pointer would then lead nowhere.
  back = wizard->stripePaymentContainer->macStyleBottomBar->cancelButton;
  ASSERT_TRUE(test::waitUntil([&] { return reachable(back); }));
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return cancelled.load() == 1; })) << "Go back did nothing";
  EXPECT_EQ(adapter->highlightedStep(), WizardStep::selectBillingAddress);
  // The subscriber holds a reference to the local `cancelled`, so it must be gone before the test
  // returns.
  counting.dispose();
}

}  // namespace
}  // namespace tavrine
