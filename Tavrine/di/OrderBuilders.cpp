// The factory's human-translation services: the quote service and the job
// submission service, over the program's HTTP client and network queue, the
// service's language pairs from the bundle, and the key editor's plural
// example numbers for the translators' notes. Every call builds new services.

#include <chrono>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/backend/BackendExchange.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/keyeditor/PluralsExampleGenerator.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/JobIds.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/orders/ServiceClient.h"
#include "Tavrine/shared/TavrineLogger.h"

namespace tavrine {

ServiceClientDependencies DIFactory::makeServiceClientDependencies() const {
  ServiceClientDependencies d;
  d.httpClient = httpClient;
  d.networkingQueue = networkQueue;
  d.networkScheduler = networkScheduler;
  d.idTokenProvider = makeIdTokenProvider();
  return d;
}

std::unique_ptr<GengoLanguageConverter> DIFactory::makeGengoLanguageConverter() const {
  return std::make_unique<GengoLanguageConverterImpl>(languageProvider);
}

std::shared_ptr<GengoTranslationFeasibility> DIFactory::makeGengoTranslationFeasibility() const {
  auto loader = makeAppBundleLoader();
  return std::make_shared<GengoTranslationFeasibilityImpl>(
      languageProvider, makeGengoLanguageConverter(),
      [loader] { return loader->resourceText("GengoLanguagePairs", "json"); }, tavrineLogger);
}

std::shared_ptr<GengoQuoteService> DIFactory::makeGengoQuoteService() const {
  return std::make_shared<GengoQuoteServiceImpl>(makeServiceClientDependencies(), makeGengoTranslationFeasibility(),
                                                 makeTranslatability(), makeMergeEmptyTranslations(),
                                                 std::make_shared<CurrencyFormatterImpl>());
}

std::shared_ptr<GengoTranslationService> DIFactory::makeGengoTranslationService() const {
  auto examples = std::make_shared<PluralsExampleGeneratorImpl>();
  auto comments = std::make_shared<CommentGeneratorImpl>(
      [examples](SupportedBaseLanguage language, PluralForm form) { return examples->exampleNumber(language, form); });
  auto callbacks = std::make_shared<CallBackUrlGeneratorImpl>(
      [] { return backendUrl(BuildConfig::current(), "").value_or(std::string()); });
  return std::make_shared<GengoTranslationServiceImpl>(makeServiceClientDependencies(), comments, callbacks,
                                                       languageProvider, tavrineLogger);
}

}  // namespace tavrine
