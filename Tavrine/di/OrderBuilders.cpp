// The orders' records and the human-translation services: the quote service
// and the job submission service, over the program's HTTP client and network
// queue, the service's language pairs from the bundle, and the key editor's
// plural example numbers for the translators' notes. Every call builds new services.

#include <chrono>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/backend/BackendExchange.h"
#include "Tavrine/di/DIFactory.h"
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

const OrderWiring& DIFactory::orders() const {
  return *orders_.get([this] { return std::shared_ptr<OrderWiring>(new OrderWiring(*this)); });
}

std::weak_ptr<const OrderWiring> OrderWiring::weakSelf() const {
  return std::shared_ptr<const OrderWiring>(factory_.shared_from_this(), this);
}

std::shared_ptr<OrderProvider> OrderWiring::makeOrderProvider() const {
  const auto& f = factory_;
  auto provider = std::make_shared<OrderProvider>(
      f.networkQueue, f.networkScheduler,
      provider_parts::referenceOf(f.firestoreReference, f.firestoreReference->orderReference), f.remoteSync,
      f.languageProvider, std::make_shared<CurrencyFormatterImpl>(), f.legacyCountryProvider);
  // The backend stores what the translation service delivers, and other members
  // place orders: the lists follow, and the delivered texts reach the keys.
  provider->otherClientsWrites =
      provider_parts::arrivalsIn(f.firestoreReference->firestoreDb, f.firestoreReference->orderReference.mainCollection());
  return provider;
}

const std::shared_ptr<OrderProvider>& OrderWiring::orderProvider() const {
  return orderProvider_.get([this] { return makeOrderProvider(); });
}

ServiceClientDependencies OrderWiring::makeServiceClientDependencies() const {
  ServiceClientDependencies d;
  d.httpClient = factory_.httpClient;
  d.networkingQueue = factory_.networkQueue;
  d.networkScheduler = factory_.networkScheduler;
  d.idTokenProvider = factory_.makeIdTokenProvider();
  return d;
}

std::unique_ptr<GengoLanguageConverter> OrderWiring::makeGengoLanguageConverter() const {
  return std::make_unique<GengoLanguageConverterImpl>(factory_.languageProvider);
}

std::shared_ptr<GengoTranslationFeasibility> OrderWiring::makeGengoTranslationFeasibility() const {
  auto loader = factory_.makeAppBundleLoader();
  return std::make_shared<GengoTranslationFeasibilityImpl>(
      factory_.languageProvider, makeGengoLanguageConverter(),
      [loader] { return loader->resourceText("GengoLanguagePairs", "json"); }, factory_.tavrineLogger);
}

std::shared_ptr<GengoQuoteService> OrderWiring::makeGengoQuoteService() const {
  return std::make_shared<GengoQuoteServiceImpl>(makeServiceClientDependencies(), makeGengoTranslationFeasibility(),
                                                 factory_.makeTranslatability(), factory_.makeMergeEmptyTranslations(),
                                                 std::make_shared<CurrencyFormatterImpl>());
}

std::shared_ptr<GengoTranslationService> OrderWiring::makeGengoTranslationService() const {
  auto examples = std::make_shared<PluralsExampleGeneratorImpl>();
  auto comments = std::make_shared<CommentGeneratorImpl>(
      [examples](SupportedBaseLanguage language, PluralForm form) { return examples->exampleNumber(language, form); });
  auto callbacks = std::make_shared<CallBackUrlGeneratorImpl>(
      [] { return backendUrl(BuildConfig::current(), "").value_or(std::string()); });
  return std::make_shared<GengoTranslationServiceImpl>(makeServiceClientDependencies(), comments, callbacks,
                                                       factory_.languageProvider, factory_.tavrineLogger);
}

}  // namespace tavrine
