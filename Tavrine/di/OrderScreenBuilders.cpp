#include "Tavrine/di/OrderWiring.h"

#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/BillingScreenBuilders.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/OrderProvider.h"
#include "Tavrine/orders/screens/InvoiceFile.h"
#include "Tavrine/orders/screens/ManageOrderScreens.h"
#include "Tavrine/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/orders/screens/OrderScreens.h"
#include "Tavrine/projects/providers/ProjectProvider.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/projects/wizard/ProjectLangsViewController.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/coded/TaskAction.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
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
  void paymentMethods(std::shared_ptr<platform::payment::CustomerKeyProvider>, MethodsCompletion completion) override {
    completion({}, std::make_exception_ptr(std::runtime_error(platform::strings::localized("payment_service_not_set_up"))));
  }
  void confirmPayment(const std::string&, const std::string&, std::shared_ptr<platform::payment::AuthenticationContext>,
                      std::function<void(platform::payment::ConfirmationOutcome)> completion) override {
    completion({platform::payment::ConfirmationStatus::failed, std::nullopt,
                platform::strings::localized("payment_service_not_set_up"), false});
  }
};

std::shared_ptr<OrderScopeViewController> makeOrderScopeViewController(const DIFactory& f) {
  return std::make_shared<OrderScopeViewController>(f.genericScheduler,
                                                    std::make_shared<OrderScopeAdapter>(f.genericScheduler));
}

}  // namespace

std::shared_ptr<OrderReviewViewController> OrderWiring::makeOrderReviewViewController() const {
  const auto& f = factory_;
  OrderReviewAdapter::Services s;
  s.currencyFormatter = std::make_shared<CurrencyFormatterImpl>();
  s.quoteProvider = makeGengoQuoteService();
  s.userSettingsProvider = f.account.userSettingsProvider;
  s.decimalToCentConverter = std::make_shared<DecimalToCentConverterImpl>();
  s.authorizePaymentService = std::make_shared<AuthorizePaymentServiceImpl>(
      BackendPostContext{f.httpClient, f.networkQueue, f.makeIdTokenProvider(), BuildConfig::current()},
      f.networkScheduler);
  std::shared_ptr<platform::payment::PaymentService> payments;
  if (auto settings = paymentSettings(BuildConfig::current()))
    payments = std::make_shared<platform::payment::RestPaymentService>(std::move(*settings), f.httpClient);
  else
    payments = std::make_shared<UnconfiguredPayments>();
  s.chargePaymentService = std::make_shared<ChargePaymentImpl>(payments, f.networkScheduler);
  s.translationJobService = makeGengoTranslationService();
  s.permissionResolver = f.account.permissionResolver;
  s.languageProvider = &f.languageProvider;
  s.tavrineLogger = f.tavrineLogger;
  s.invoiceFileProvider = std::make_shared<InvoiceFileProvider>();
  s.invoiceFileDragInteraction = std::make_shared<InvoiceFileDragInteraction>(std::make_shared<InvoiceFileProvider>());
  auto adapter = std::make_shared<OrderReviewAdapter>(f.genericScheduler, f.networkScheduler, s);
  std::weak_ptr<const DIFactory> weak = f.shared_from_this();
  return std::make_shared<OrderReviewViewController>(
      f.genericScheduler, adapter, [weak]() -> std::shared_ptr<OrderScopeViewController> {
        auto self = weak.lock();
        return self ? makeOrderScopeViewController(*self) : nullptr;
      });
}

std::shared_ptr<CreateOrderViewController> OrderWiring::makeCreateOrderViewController() const {
  const auto& f = factory_;
  CreateOrderAdapter::Dependencies d;
  auto keys = f.translationKeyProvider2();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& orgId) {
    return keys->keysWithAttributes(projectId, orgId);
  };
  auto milestones = f.milestoneProvider();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  d.filterApplicator = f.makeFilterApplicator();
  d.userSettingsProvider = f.account.userSettingsProvider;
  auto ids = f.entityIdGenerator;
  d.newDocumentId = [ids] { return ids->newDocumentId(); };
  d.genericScheduler = f.genericScheduler;
  d.networkScheduler = f.networkScheduler;
  d.computationScheduler = f.computationScheduler;
  auto adapter = std::make_shared<CreateOrderAdapter>(d);

  std::weak_ptr<DIFactory> weak = std::const_pointer_cast<DIFactory>(f.shared_from_this());
  auto wiring = weakSelf();
  CreateOrderViewController::Pages pages;
  pages.manageFilters = [weak]() -> std::shared_ptr<ManageFiltersViewController> {
    auto self = weak.lock();
    return self ? self->keyList().makeManageFiltersViewController() : nullptr;
  };
  pages.projectLangs = [weak]() -> std::shared_ptr<ProjectLangsViewController> {
    auto self = weak.lock();
    return self ? self->wizardSteps().makeProjectLangsViewController() : nullptr;
  };
  pages.orderAddons = [weak]() -> std::shared_ptr<OrderAddonsViewController> {
    auto self = weak.lock();
    if (!self) return nullptr;
    return std::make_shared<OrderAddonsViewController>(
        self->genericScheduler,
        std::make_shared<OrderAddonsAdapter>(self->genericScheduler, self->account.userSettingsProvider));
  };
  pages.orderReview = [wiring]() -> std::shared_ptr<OrderReviewViewController> {
    auto self = wiring.lock();
    return self ? self->makeOrderReviewViewController() : nullptr;
  };
  pages.manageAddresses = [weak]() -> std::shared_ptr<ManageAddressesViewController> {
    auto self = weak.lock();
    return self ? makeManageAddressesViewController(*self) : nullptr;
  };
  pages.paymentContainer = [weak]() -> std::shared_ptr<StripePaymentContainer> {
    auto self = weak.lock();
    return self ? makePaymentContainerScreen(*self) : nullptr;
  };
  pages.orderComplete = [wiring]() -> std::shared_ptr<OrderCompleteViewController> {
    auto self = wiring.lock();
    return self ? std::make_shared<OrderCompleteViewController>(self->factory_.genericScheduler,
                                                                self->makeOrderCompleteAdapter())
                : nullptr;
  };
  pages.openKeysInScope = [](const std::vector<std::string>& keyIds) {
    SceneRouter::requestSceneSessionActivation(openInScopeKeysActivity(keyIds));
  };
  auto wizard = std::make_shared<CreateOrderViewController>(f.genericScheduler, adapter, std::move(pages));
  wizard->viewPurpose = ViewPurpose::create;
  return wizard;
}

std::shared_ptr<OrderCompleteAdapter> OrderWiring::makeOrderCompleteAdapter() const {
  const auto& f = factory_;
  auto projects = f.projectProvider();
  auto settings = f.userSettingsProvider;
  return std::make_shared<OrderCompleteAdapter>(
      f.genericScheduler, f.networkScheduler, f.account.userSettingsProvider, f.account.permissionResolver,
      f.makeEmailService(),
      [projects](const ProjectViewModel& project, const std::string& brief) {
        return projects->updateBrief(project, brief);
      },
      [settings](const ProjectViewModel& project) { settings->saveSelectedProject(project); },
      std::make_shared<CurrencyFormatterImpl>());
}

std::shared_ptr<ManageOrdersAdapter> OrderWiring::makeManageOrdersAdapter() const {
  const auto& f = factory_;
  return std::make_shared<ManageOrdersAdapter>(
      f.genericScheduler, f.networkScheduler, orderProvider(), f.account.userSettingsProvider,
      f.account.permissionResolver,
      std::make_shared<ProviderOrderKeyWriter>(
          f.translationKeyProvider2(), f.networkScheduler,
          std::shared_ptr<const TavrineDataReference>(f.firestoreReference, &f.firestoreReference->projectReference)),
      std::make_shared<OrderPercentageCalculatorImpl>(), std::make_shared<PercentFormatterImpl>());
}

std::shared_ptr<ManageOrdersViewController> OrderWiring::makeManageOrdersViewController() const {
  auto wiring = weakSelf();
  return std::make_shared<ManageOrdersViewController>(
      factory_.genericScheduler, makeManageOrdersAdapter(),
      [wiring]() -> std::shared_ptr<CreateOrderViewController> {
        auto self = wiring.lock();
        return self ? self->makeCreateOrderViewController() : nullptr;
      },
      [wiring]() -> std::shared_ptr<OrderReviewViewController> {
        auto self = wiring.lock();
        return self ? self->makeOrderReviewViewController() : nullptr;
      });
}

void OrderWiring::addOrderScreens(ProjectActionViewController::Factories& made) const {
  auto wiring = weakSelf();
  made.screens[TaskAction::orderTranslations] = [wiring]() -> std::shared_ptr<BaseViewController> {
    auto self = wiring.lock();
    return self ? self->makeManageOrdersViewController() : nullptr;
  };
}

}  // namespace tavrine
