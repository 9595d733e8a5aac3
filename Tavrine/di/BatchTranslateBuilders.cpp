// The machine translation's wiring: the batch translate screen, the
// progress screen of a running job and the results screen, the chained job
// creator and batch service the progress screen's job runs on. Every call builds new screens,
// adapters and services; record providers are the factory's shared ones.

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/MachineTranslationWiring.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/modules/batch_translate/adapters/BatchTranslateAdapter.h"
#include "Tavrine/modules/batch_translate/adapters/ProgressAdapter.h"
#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"
#include "Tavrine/modules/batch_translate/service/MachineTranslationFactory.h"
#include "Tavrine/modules/batch_translate/statistics/BatchStatistics.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

const MachineTranslationWiring& DIFactory::machineTranslation() const {
  return *machineTranslation_.get(
      [this] { return std::shared_ptr<MachineTranslationWiring>(new MachineTranslationWiring(*this)); });
}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens batchScreensCatalogued{
    {"batch-translate", &BatchTranslateViewController::staticMetaObject},
    {"batch-results", &BatchResultViewController::staticMetaObject},
    {"batch-progress", &ProgressViewController::staticMetaObject},
};

}  // namespace

std::weak_ptr<const MachineTranslationWiring> MachineTranslationWiring::weakSelf() const {
  return std::shared_ptr<const MachineTranslationWiring>(factory_.shared_from_this(), this);
}

std::shared_ptr<TranslationValueWriter> MachineTranslationWiring::makeTranslationValueWriter() const {
  return std::make_shared<TranslationValueWriterImpl>(
      factory_.translationKeyDbProvider(),
      std::shared_ptr<const TavrineDataReference>(factory_.firestoreReference, &factory_.firestoreReference->projectReference),
      factory_.firestoreReference->batchWriteProvider, factory_.networkScheduler, factory_.tavrineLogger);
}

namespace {

// The blank candidate values are made for the project and user selected now.
MachineTranslationEnvironment currentEnvironment(const DIFactory& f) {
  MachineTranslationEnvironment environment;
  environment.networkingQueue = f.networkQueue;
  environment.networkScheduler = f.networkScheduler;
  environment.httpClient = f.httpClient;
  environment.idTokenProvider = f.makeIdTokenProvider();
  environment.project = f.userSettingsProvider->selectedProject().value_or(ProjectViewModel{});
  if (auto user = f.userSettingsProvider->signedInUser()) environment.userId = user->id;
  return environment;
}

}  // namespace

std::shared_ptr<BatchTranslateService> MachineTranslationWiring::makeBatchTranslateService() const {
  return ::tavrine::makeBatchTranslateService(currentEnvironment(factory_));
}

std::shared_ptr<GoogleTranslatePayloadConverter> MachineTranslationWiring::makeGoogleTranslatePayloadConverter() const {
  return ::tavrine::makeGoogleTranslatePayloadConverter(currentEnvironment(factory_));
}

std::shared_ptr<DeeplTranslatePayloadConverter> MachineTranslationWiring::makeDeeplTranslatePayloadConverter() const {
  return ::tavrine::makeDeeplTranslatePayloadConverter(currentEnvironment(factory_));
}

std::shared_ptr<ChatGptTranslatePayloadConverter> MachineTranslationWiring::makeChatGptTranslatePayloadConverter() const {
  return ::tavrine::makeChatGptTranslatePayloadConverter(currentEnvironment(factory_));
}

std::shared_ptr<ChainedBatchJobCreator> MachineTranslationWiring::makeChainedBatchJobCreator() const {
  auto creator = std::make_shared<ChainedBatchJobCreatorImpl>(makeBatchTranslateService(), factory_.networkScheduler,
                                                              std::make_shared<PercentFormatterImpl>());
  creator->setDelayBetweenBatches(ChainedBatchJobCreatorImpl::defaultDelayBetweenBatches);
  creator->setBatchSize(4);
  return creator;
}

std::shared_ptr<BatchTranslateAdapter> MachineTranslationWiring::makeBatchTranslateAdapter() const {
  return std::make_shared<BatchTranslateAdapter>(
      factory_.genericScheduler, factory_.networkScheduler, factory_.account.userSettingsProvider, factory_.account.permissionResolver,
      std::make_shared<GoogleLanguageConverterImpl>(), std::make_shared<DeeplLanguageConverterImpl>(),
      std::make_shared<ChatGptLanguageConverterImpl>(), std::make_shared<KeyProviderKeysSource>(factory_.translationKeyProvider2()),
      std::make_shared<BatchStatisticsCalculatorImpl>(factory_.makeTranslatability(), factory_.keysIoScheduler),
      makeTranslationValueWriter());
}

std::shared_ptr<ProgressAdapter> MachineTranslationWiring::makeProgressAdapter() const {
  return std::make_shared<ProgressAdapter>(factory_.genericScheduler, factory_.networkScheduler, factory_.account.userSettingsProvider,
                                           factory_.account.permissionResolver, makeChainedBatchJobCreator(),
                                           makeTranslationValueWriter(), std::make_shared<PercentFormatterImpl>());
}

std::shared_ptr<BatchResultViewController> MachineTranslationWiring::makeBatchResultViewController() const {
  auto scheduler = factory_.genericScheduler;
  return std::make_shared<BatchResultViewController>(
      factory_.genericScheduler,
      [scheduler](const std::vector<FailedTranslateResponse>& failures) { return makeFailedKeysScreen(scheduler, failures); });
}

std::shared_ptr<ProgressViewController> MachineTranslationWiring::makeProgressViewController() const {
  auto weak = weakSelf();
  return std::make_shared<ProgressViewController>(
      factory_.genericScheduler, makeProgressAdapter(), [weak]() -> std::shared_ptr<BatchResultViewController> {
        auto self = weak.lock();
        return self ? self->makeBatchResultViewController() : nullptr;
      });
}

std::shared_ptr<BatchTranslateViewController> MachineTranslationWiring::makeBatchTranslateViewController() const {
  auto weak = weakSelf();
  return std::make_shared<BatchTranslateViewController>(
      factory_.genericScheduler, makeBatchTranslateAdapter(),
      [weak]() -> std::shared_ptr<ProgressViewController> {
        auto self = weak.lock();
        return self ? self->makeProgressViewController() : nullptr;
      },
      factory_.makeExternalLinkOpener(), BuildConfig::current());
}

}  // namespace tavrine
