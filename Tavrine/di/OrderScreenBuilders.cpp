/*
 * Builds the order screens by joining new adapters to services from the wiring's inputs and its
 * service builders. Control runs from the project action to the orders list, which opens the
 * wizard or the review page; the wizard in turn opens its own pages, the review page among them.
 * Screens receive closures instead of finished pages, so a page is built when it is asked for.
 * Those that call back into the wiring hold it weakly, while the rest carry the values they need.
 * The lists share the wiring's one order provider, and the adapters are new on every call.
 */
#include "Tavrine/di/OrderWiring.h"

#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/OrderProvider.h"
#include "Tavrine/modules/orders/screens/InvoiceFile.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/modules/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/coded/TaskAction.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens orderScreensCatalogued{
    {"orders", &ManageOrdersViewController::staticMetaObject},
    {"order-wizard", &CreateOrderViewController::staticMetaObject},
    {"order-scope", &OrderScopeViewController::staticMetaObject},
    {"order-addons", &OrderAddonsViewController::staticMetaObject},
    {"order-review", &OrderReviewViewController::staticMetaObject},
    {"order-complete", &OrderCompleteViewController::staticMetaObject},
};

}  // namespace

namespace {

// Payments without a configured payment service: every confirmation fails, saying so.
class UnconfiguredPayments final : public platform::payment::PaymentService {
 public:
  std::string apiVersion() const override { return {}; }
  // Completes before returning, with no methods and an exception carrying the localized message,
  // so a caller must have its own state ready before it asks.
  void paymentMethods(std::shared_ptr<platform::payment::CustomerKeyProvider>, MethodsCompletion completion) override {
    completion({}, std::make_exception_ptr(std::runtime_error(platform::strings::localized("payment_service_not_set_up"))));
  }
  // Reports the failure as an outcome and throws nothing; the completion runs here, before the
  // call returns, and no request is sent.
  void confirmPayment(const std::string&, const std::string&, std::shared_ptr<platform::payment::AuthenticationContext>,
                      std::function<void(platform::payment::ConfirmationOutcome)> completion) override {
    completion({platform::payment::ConfirmationStatus::failed, std::nullopt,
                platform::strings::localized("payment_service_not_set_up"), false});
  }
};

// Takes just the scheduler, so the closure that opens the scope sheet can do without the wiring.
std::shared_ptr<OrderScopeViewController> makeOrderScopeViewController(const platform::rx::SchedulerPtr& generic) {
  return std::make_shared<OrderScopeViewController>(generic, std::make_shared<OrderScopeAdapter>(generic));
}

}  // namespace

// Each call builds a fresh set of services, so two review pages, one in the wizard and one opened
// from the list, share no quote, payment or submission service.
std::shared_ptr<OrderReviewViewController> OrderWiring::makeOrderReviewViewController() const {
  OrderReviewAdapter::Services s;
  s.currencyFormatter = std::make_shared<CurrencyFormatterImpl>();
  s.quoteProvider = makeGengoQuoteService();
  s.userSettingsProvider = in_.listSettings;
  s.decimalToCentConverter = std::make_shared<DecimalToCentConverterImpl>();
  s.authorizePaymentService = std::make_shared<AuthorizePaymentServiceImpl>(
      BackendPostContext{in_.httpClient, in_.networkQueue, in_.makeIdTokenProvider(), BuildConfig::current()},
      in_.networkScheduler);
  // The choice is made anew for each page. With settings, payments go over the shared HTTP client;
  // without them the page still opens, and the failure appears when payment methods or a
  // confirmation are requested.
  std::shared_ptr<platform::payment::PaymentService> payments;
  if (auto settings = paymentSettings(BuildConfig::current()))
    payments = std::make_shared<platform::payment::RestPaymentService>(std::move(*settings), in_.httpClient);
  else
    payments = std::make_shared<UnconfiguredPayments>();
  s.chargePaymentService = std::make_shared<ChargePaymentImpl>(payments, in_.networkScheduler);
  s.translationJobService = makeGengoTranslationService();
  s.permissionResolver = in_.listPermissions;
  s.languageProvider = in_.languages;
  s.tavrineLogger = in_.logger;
  s.invoiceFileProvider = std::make_shared<InvoiceFileProvider>();
  // The drag interaction gets an invoice file provider of its own, separate from the one set on
  // the line above.
  s.invoiceFileDragInteraction = std::make_shared<InvoiceFileDragInteraction>(std::make_shared<InvoiceFileProvider>());
  auto adapter = std::make_shared<OrderReviewAdapter>(in_.genericScheduler, in_.networkScheduler, s);
  return std::make_shared<OrderReviewViewController>(
      in_.genericScheduler, adapter,
      [generic = in_.genericScheduler] { return makeOrderScopeViewController(generic); });
}

// The adapter gets its data through small functions and the controller gets its pages as
// factories, so neither is handed the wiring itself.
std::shared_ptr<CreateOrderViewController> OrderWiring::makeCreateOrderViewController() const {
  CreateOrderAdapter::Dependencies d;
  // Read once and captured by shared pointer: the wizard keeps using this provider, and keeps it
  // alive, for as long as its adapter holds the function.
  auto keys = in_.keys();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& orgId) {
    return keys->keysWithAttributes(projectId, orgId);
  };
  auto milestones = in_.milestones();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  d.filterApplicator = in_.makeFilterApplicator();
  d.userSettingsProvider = in_.listSettings;
  auto ids = in_.entityIdGenerator;
  d.newDocumentId = [ids] { return ids->newDocumentId(); };
  d.genericScheduler = in_.genericScheduler;
  d.networkScheduler = in_.networkScheduler;
  d.computationScheduler = in_.computationScheduler;
  auto adapter = std::make_shared<CreateOrderAdapter>(d);

  // The wizard stores the page factories below, so a strong pointer in them would tie the wiring's
  // lifetime to an open screen.
  auto wiring = weakly();
  CreateOrderViewController::Pages pages;
  pages.manageFilters = in_.filtersPage;
  pages.projectLangs = in_.languagesPage;
  // Captures the scheduler, the settings and the options builder by value. The builder is called
  // inside, so each showing of the add-ons page gets the result of a new call.
  pages.orderAddons = [generic = in_.genericScheduler, settings = in_.listSettings,
                       options = in_.makeTextEntryOptionsProvider] {
    return std::make_shared<OrderAddonsViewController>(generic,
                                                       std::make_shared<OrderAddonsAdapter>(generic, settings, options()));
  };
  pages.orderReview = lazyRead(wiring, &OrderWiring::makeOrderReviewViewController);
  pages.manageAddresses = in_.addressesPage;
  pages.paymentContainer = in_.paymentPage;
  // Written out because the page is put together from a controller and an adapter, not by one
  // builder method. The locked pointer keeps the wiring alive until both are made; if the wiring
  // is gone, the factory gives null and the wizard has no last page to show.
  pages.orderComplete = [wiring]() -> std::shared_ptr<OrderCompleteViewController> {
    auto self = wiring.lock();
    return self ? std::make_shared<OrderCompleteViewController>(self->in_.genericScheduler,
                                                                self->makeOrderCompleteAdapter())
                : nullptr;
  };
  // Asks for a scene session for the given keys, so they open through the router and not as a page
  // of the wizard.
  pages.openKeysInScope = [](const std::vector<std::string>& keyIds) {
    SceneRouter::requestSceneSessionActivation(openInScopeKeysActivity(keyIds));
  };
  // The pages are moved into the wizard, so they must be complete by this point; anything set on
  // them afterwards would not reach it.
  auto wizard = std::make_shared<CreateOrderViewController>(in_.genericScheduler, adapter, std::move(pages));
  wizard->viewPurpose = ViewPurpose::create;
  return wizard;
}

// The providers are captured as shared pointers, so saving the brief or the selected project still
// works if the wiring goes while the page is open. The adapter reads the account's settings, but
// the selected project is saved through the factory's own.
std::shared_ptr<OrderCompleteAdapter> OrderWiring::makeOrderCompleteAdapter() const {
  auto projects = in_.projects();
  auto settings = in_.userSettingsProvider;
  return std::make_shared<OrderCompleteAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.listSettings, in_.listPermissions, in_.makeEmailService(),
      [projects](const ProjectViewModel& project, const std::string& brief) {
        return projects->updateBrief(project, brief);
      },
      [settings](const ProjectViewModel& project) { settings->saveSelectedProject(project); },
      std::make_shared<CurrencyFormatterImpl>(), in_.makeDummyProvider());
}

// The key writer's reference is an aliasing shared_ptr: it points at projectReference inside the
// database object but counts as an owner of the whole database. Nothing is copied, and the member
// cannot be left dangling while the writer holds it. A shared_ptr made from the bare address would
// instead try to delete a member.
std::shared_ptr<ManageOrdersAdapter> OrderWiring::makeManageOrdersAdapter() const {
  return std::make_shared<ManageOrdersAdapter>(
      in_.genericScheduler, in_.networkScheduler, orderProvider(), in_.listSettings, in_.listPermissions,
      std::make_shared<ProviderOrderKeyWriter>(
          in_.keys(), in_.networkScheduler,
          std::shared_ptr<const TavrineDataReference>(in_.database, &in_.database->projectReference)),
      std::make_shared<OrderPercentageCalculatorImpl>(), std::make_shared<PercentFormatterImpl>());
}

// The adapter is built at once, while the wizard and the review page wait until the list opens
// them, so showing the list starts no quote or payment service.
std::shared_ptr<ManageOrdersViewController> OrderWiring::makeManageOrdersViewController() const {
  auto wiring = weakly();
  return std::make_shared<ManageOrdersViewController>(
      in_.genericScheduler, makeManageOrdersAdapter(),
      lazyRead(wiring, &OrderWiring::makeCreateOrderViewController),
      lazyRead(wiring, &OrderWiring::makeOrderReviewViewController));
}

// Assigns to the entry for this action, so a factory registered there earlier is replaced. The
// list itself is built when the action is opened, through the weak handle.
void OrderWiring::addOrderScreens(ProjectActionViewController::Factories& made) const {
  auto wiring = weakly();
  made.screens[TaskAction::orderTranslations] = lazyRead(wiring, &OrderWiring::makeManageOrdersViewController);
}

}  // namespace tavrine
