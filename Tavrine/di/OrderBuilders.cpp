// The orders' records and the human-translation services: the quote service
// and the job submission service, over the program's HTTP client and network
// queue, the service's language pairs from the bundle, and the key editor's
// plural example numbers for the translators' notes. Every call builds new services.

#include <chrono>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/backend/BackendExchange.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/BillingScreenBuilders.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/keyeditor/PluralsExampleGenerator.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/JobIds.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/orders/OrderProvider.h"
#include "Tavrine/orders/ServiceClient.h"
#include "Tavrine/shared/TavrineLogger.h"

namespace tavrine {

// Copies the shared pointers as they stand when the wiring is first built, and wraps later builds
// in closures so that they run when a screen or service asks for them. The factory must already be
// held by a shared_ptr here: weak_from_this gives an empty pointer otherwise, and the filters page
// below would then give null from the start.
OrderInputs DIFactory::orderInputs() const {
  OrderInputs in;
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.computationScheduler = computationScheduler;
  in.networkQueue = networkQueue;
  in.httpClient = httpClient;
  in.database = firestoreReference;
  in.remoteSync = remoteSync;
  // Languages and countries go in as plain addresses without ownership, so both must stay valid
  // for as long as the wiring reads them.
  in.languages = &languageProvider;
  in.countries = &legacyCountryProvider;
  in.logger = tavrineLogger;
  // Two settings objects travel side by side: the account's, which the order screens read, and the
  // factory's own further down, through which the last wizard page saves the selected project.
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.userSettingsProvider = userSettingsProvider;
  in.entityIdGenerator = entityIdGenerator;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.makeIdTokenProvider = [this] { return makeIdTokenProvider(); };
  in.keys = [this] { return translationKeyProvider2(); };
  in.milestones = [this] { return milestoneProvider(); };
  in.projects = [this] { return projectProvider(); };
  in.makeFilterApplicator = [this] { return makeFilterApplicator(); };
  in.makeTranslatability = [this] { return makeTranslatability(); };
  in.makeMergeEmptyTranslations = [this] { return makeMergeEmptyTranslations(); };
  in.makeAppBundleLoader = [this] { return makeAppBundleLoader(); };
  in.makeEmailService = [this] { return makeEmailService(); };
  in.makeDummyProvider = [this] { return makeDummyProvider(); };
  in.makeTextEntryOptionsProvider = [this] { return makeTextEntryOptionsProvider(); };
  // The wizard's pages hold the factory weakly, and give none once it is gone.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.filtersPage = [weak]() -> std::shared_ptr<ManageFiltersViewController> {
    auto self = weak.lock();
    return self ? self->keyList().makeManageFiltersViewController() : nullptr;
  };
  in.languagesPage = lazyRead(weak, &DIFactory::wizardSteps, &WizardStepWiring::makeProjectLangsViewController);
  // The billing inputs are gathered here, once for each closure, and not when a page opens.
  // Opening the addresses page twice gives two screens over the same captured inputs.
  in.addressesPage = [billing = billingScreenInputs()] { return makeManageAddressesViewController(billing); };
  in.paymentPage = [billing = billingScreenInputs()] { return makePaymentContainerScreen(billing); };
  return in;
}

// The first call fills the inputs and builds the wiring; later calls return that same object, so
// the inputs and the order provider it keeps are shared by all who ask through here.
const OrderWiring& DIFactory::orders() const {
  return *orders_.get([this] { return std::make_shared<OrderWiring>(orderInputs()); });
}

// The base is initialised before the member, so inputs.owner is read while inputs is still whole;
// only then is the rest moved into in_.
OrderWiring::OrderWiring(OrderInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

// Needs the database, languages and countries to be set, since all three are dereferenced without
// a check. The watch on other clients' writes is attached after construction but before the
// provider is returned, so no caller gets one without it.
std::shared_ptr<OrderProvider> OrderWiring::makeOrderProvider() const {
  auto provider = std::make_shared<OrderProvider>(
      in_.networkQueue, in_.networkScheduler,
      provider_parts::referenceOf(in_.database, in_.database->orderReference), in_.remoteSync, *in_.languages,
      std::make_shared<CurrencyFormatterImpl>(), *in_.countries);
  // The backend stores what the translation service delivers, and other members
  // place orders: the lists follow, and the delivered texts reach the keys.
  provider->otherClientsWrites =
      provider_parts::arrivalsIn(in_.database->firestoreDb, in_.database->orderReference.mainCollection());
  return provider;
}

// Keeps one provider for the wiring, while makeOrderProvider builds a separate one each time. Two
// order lists opened in turn get two adapters but read and save through this single provider.
const std::shared_ptr<OrderProvider>& OrderWiring::orderProvider() const {
  return orderProvider_.get([this] { return makeOrderProvider(); });
}

// Shared by the quote and submission services, so both reach the backend over the same client,
// queue and scheduler, each with the result of its own makeIdTokenProvider call.
ServiceClientDependencies OrderWiring::makeServiceClientDependencies() const {
  ServiceClientDependencies d;
  d.httpClient = in_.httpClient;
  d.networkingQueue = in_.networkQueue;
  d.networkScheduler = in_.networkScheduler;
  d.idTokenProvider = in_.makeIdTokenProvider();
  return d;
}

std::unique_ptr<GengoLanguageConverter> OrderWiring::makeGengoLanguageConverter() const {
  return std::make_unique<GengoLanguageConverterImpl>(*in_.languages);
}

// The bundle is not read here: the closure loads the language pairs when the feasibility check
// asks for them, and holds the loader so that it is still there by then.
std::shared_ptr<GengoTranslationFeasibility> OrderWiring::makeGengoTranslationFeasibility() const {
  auto loader = in_.makeAppBundleLoader();
  return std::make_shared<GengoTranslationFeasibilityImpl>(
      *in_.languages, makeGengoLanguageConverter(),
      [loader] { return loader->resourceText("GengoLanguagePairs", "json"); }, in_.logger);
}

// The parts are built as arguments, whose order of evaluation C++ leaves open, so none of these
// builders may rely on another having run first.
std::shared_ptr<GengoQuoteService> OrderWiring::makeGengoQuoteService() const {
  return std::make_shared<GengoQuoteServiceImpl>(makeServiceClientDependencies(), makeGengoTranslationFeasibility(),
                                                 in_.makeTranslatability(), in_.makeMergeEmptyTranslations(),
                                                 std::make_shared<CurrencyFormatterImpl>());
}

std::shared_ptr<GengoTranslationService> OrderWiring::makeGengoTranslationService() const {
  // The generator is held by the closure below, which the comment generator calls with a language
  // and a plural form to get the number shown in a note.
  auto examples = std::make_shared<PluralsExampleGeneratorImpl>();
  auto comments = std::make_shared<CommentGeneratorImpl>(
      [examples](SupportedBaseLanguage language, PluralForm form) { return examples->exampleNumber(language, form); });
  // The address is looked up each time the closure runs. If backendUrl has no value for this
  // build, the generator receives an empty string instead of an exception.
  auto callbacks = std::make_shared<CallBackUrlGeneratorImpl>(
      [] { return backendUrl(BuildConfig::current(), "").value_or(std::string()); });
  return std::make_shared<GengoTranslationServiceImpl>(makeServiceClientDependencies(), comments, callbacks,
                                                       *in_.languages, in_.logger);
}

}  // namespace tavrine
