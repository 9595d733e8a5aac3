// The factory's machine-translation screens: the batch translate screen, the
// progress screen of a running job and the results screen, the chained job
// creator and batch service the progress screen's job runs on, and the
// progress window of a Git integration run. Every call builds new screens,
// adapters and services; record providers are the factory's shared ones.

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/PluginWindowButtons.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/modules/batch_translate/adapters/BatchTranslateAdapter.h"
#include "Tavrine/modules/batch_translate/adapters/ProgressAdapter.h"
#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/modules/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/modules/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"
#include "Tavrine/git/screens/ProgressWindow.h"
#include "Tavrine/modules/batch_translate/service/MachineTranslationFactory.h"
#include "Tavrine/modules/batch_translate/statistics/BatchStatistics.h"
#include "Tavrine/modules/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/modules/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens batchScreensCatalogued{
    {"batch-translate", &BatchTranslateViewController::staticMetaObject},
    {"batch-results", &BatchResultViewController::staticMetaObject},
    {"batch-progress", &ProgressViewController::staticMetaObject},
    {"git-run-progress", &GenericProgressViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<TranslationValueWriter> DIFactory::makeTranslationValueWriter() const {
  return std::make_shared<TranslationValueWriterImpl>(
      translationKeyDbProvider(),
      std::shared_ptr<const TavrineDataReference>(firestoreReference, &firestoreReference->projectReference),
      firestoreReference->batchWriteProvider, networkScheduler, tavrineLogger);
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

std::shared_ptr<BatchTranslateService> DIFactory::makeBatchTranslateService() const {
  return ::tavrine::makeBatchTranslateService(currentEnvironment(*this));
}

std::shared_ptr<GoogleTranslatePayloadConverter> DIFactory::makeGoogleTranslatePayloadConverter() const {
  return ::tavrine::makeGoogleTranslatePayloadConverter(currentEnvironment(*this));
}

std::shared_ptr<DeeplTranslatePayloadConverter> DIFactory::makeDeeplTranslatePayloadConverter() const {
  return ::tavrine::makeDeeplTranslatePayloadConverter(currentEnvironment(*this));
}

std::shared_ptr<ChatGptTranslatePayloadConverter> DIFactory::makeChatGptTranslatePayloadConverter() const {
  return ::tavrine::makeChatGptTranslatePayloadConverter(currentEnvironment(*this));
}

std::shared_ptr<ChainedBatchJobCreator> DIFactory::makeChainedBatchJobCreator() const {
  auto creator = std::make_shared<ChainedBatchJobCreatorImpl>(makeBatchTranslateService(), networkScheduler,
                                                              std::make_shared<PercentFormatterImpl>());
  creator->setDelayBetweenBatches(ChainedBatchJobCreatorImpl::defaultDelayBetweenBatches);
  creator->setBatchSize(4);
  return creator;
}

std::shared_ptr<BatchTranslateAdapter> DIFactory::makeBatchTranslateAdapter() const {
  return std::make_shared<BatchTranslateAdapter>(
      genericScheduler, networkScheduler, account.userSettingsProvider, account.permissionResolver,
      std::make_shared<GoogleLanguageConverterImpl>(), std::make_shared<DeeplLanguageConverterImpl>(),
      std::make_shared<ChatGptLanguageConverterImpl>(), std::make_shared<KeyProviderKeysSource>(translationKeyProvider2()),
      std::make_shared<BatchStatisticsCalculatorImpl>(makeTranslatability(), keysIoScheduler),
      makeTranslationValueWriter());
}

std::shared_ptr<ProgressAdapter> DIFactory::makeProgressAdapter() const {
  return std::make_shared<ProgressAdapter>(genericScheduler, networkScheduler, account.userSettingsProvider,
                                           account.permissionResolver, makeChainedBatchJobCreator(),
                                           makeTranslationValueWriter(), std::make_shared<PercentFormatterImpl>());
}

std::shared_ptr<BatchResultViewController> DIFactory::makeBatchResultViewController() const {
  auto scheduler = genericScheduler;
  return std::make_shared<BatchResultViewController>(
      genericScheduler,
      [scheduler](const std::vector<FailedTranslateResponse>& failures) { return makeFailedKeysScreen(scheduler, failures); });
}

std::shared_ptr<ProgressViewController> DIFactory::makeProgressViewController() const {
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  return std::make_shared<ProgressViewController>(
      genericScheduler, makeProgressAdapter(), [weak]() -> std::shared_ptr<BatchResultViewController> {
        auto self = weak.lock();
        return self ? self->makeBatchResultViewController() : nullptr;
      });
}

std::shared_ptr<BatchTranslateViewController> DIFactory::makeBatchTranslateViewController() const {
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  return std::make_shared<BatchTranslateViewController>(
      genericScheduler, makeBatchTranslateAdapter(),
      [weak]() -> std::shared_ptr<ProgressViewController> {
        auto self = weak.lock();
        return self ? self->makeProgressViewController() : nullptr;
      },
      makeExternalLinkOpener(), BuildConfig::current());
}

std::shared_ptr<GenericProgressViewController> DIFactory::makeGenericProgressViewController() const {
  auto adapter = std::make_shared<GenericProgressAdapter>(genericScheduler, networkScheduler, gitIntegrationProvider(),
                                                          account.userSettingsProvider, account.permissionResolver,
                                                          makeGitIntegrationRunner());
  return std::make_shared<GenericProgressViewController>(genericScheduler, adapter,
                                                         std::make_shared<PluginWindowButtons>(makeAppBundleLoader()));
}

void DIFactory::registerProgressScene() {
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::trackProgress), [weak](const UserActivity& activity) {
    openProgressWindow(activity, [weak]() -> std::shared_ptr<GenericProgressViewController> {
      auto self = weak.lock();
      return self ? self->makeGenericProgressViewController() : nullptr;
    });
  });
}

}  // namespace tavrine
