// The machine translation's wiring: the batch translate screen, the
// progress screen of a running job and the results screen, the chained job
// creator and batch service the progress screen's job runs on. Every call builds new screens,
// adapters and services over the wiring's inputs.

#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/LazyMember.h"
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
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/TaskHolds.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// Gathers the factory's schedulers, services and builders into one record, from which the wiring
// makes its screens, adapters and services. The translate screen gets at the progress screen, and
// that one at the results screen, through builders that run when the next screen is asked for. The
// progress adapter's job creator sends its batches through the batch service, and both adapters
// save through a value writer of their own. The key source and the writer each look up which
// values are held by tasks. Project and user are read when a service or converter is made, so a
// later selection does not reach one that already exists.
MachineTranslationInputs DIFactory::machineTranslationInputs() const {
  MachineTranslationInputs in;
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.keysIoScheduler = keysIoScheduler;
  in.networkQueue = networkQueue;
  in.httpClient = httpClient;
  in.userSettingsProvider = userSettingsProvider;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.database = firestoreReference;
  in.logger = tavrineLogger;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.makeIdTokenProvider = [this] { return makeIdTokenProvider(); };
  in.keys = [this] { return translationKeyProvider2(); };
  in.keyRecords = [this] { return translationKeyDbProvider(); };
  in.makeTranslatability = [this] { return makeTranslatability(); };
  in.makeExternalLinkOpener = [this] { return makeExternalLinkOpener(); };
  in.makeDummyProvider = [this] { return makeDummyProvider(); };
  return in;
}

// The factory holds the wiring and the wiring refers back to the factory only weakly, so the two
// do not keep each other alive. The returned reference is good only as long as the factory is.
const MachineTranslationWiring& DIFactory::machineTranslation() const {
  return *machineTranslation_.get([this] { return std::make_shared<MachineTranslationWiring>(machineTranslationInputs()); });
}

// The base class is initialized before the member, so the owner is read from the inputs before
// they are moved away.
MachineTranslationWiring::MachineTranslationWiring(MachineTranslationInputs inputs)
    : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens batchScreensCatalogued{
    {"batch-translate", &BatchTranslateViewController::staticMetaObject},
    {"batch-results", &BatchResultViewController::staticMetaObject},
    {"batch-progress", &ProgressViewController::staticMetaObject},
};

}  // namespace

namespace {

// The returned pointer points at a member of the database but shares ownership of the whole
// database object, so the task reference stays valid for as long as anyone holds it. The database
// must not be null, as it is dereferenced here.
std::shared_ptr<const TavrineDataReference> tasksOf(const std::shared_ptr<FirestoreReference>& database) {
  return std::shared_ptr<const TavrineDataReference>(database, &database->taskReference);
}

// The project's keys with the values its tasks hold marked, as machine
// translation leaves them alone: nothing in the keys says so.
class TaskMarkedKeysSource : public ProjectKeysSource {
 public:
  TaskMarkedKeysSource(std::shared_ptr<ProjectKeysSource> keys, std::shared_ptr<const TavrineDataReference> tasks)
      : keys_(std::move(keys)), tasks_(std::move(tasks)) {}
  // For each list of keys the tasks are read once and a marked copy of the list is passed on. If a
  // new list arrives during that read, flatMapLatest drops the older result. A change in the tasks
  // alone sends nothing; it shows with the next list of keys.
  platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(
      const std::string& projectId, const std::string& organizationId) override {
    // A local copy, so the lambda holds the task reference itself and not this object, which the
    // stream may outlive.
    auto tasks = tasks_;
    return keys_->keysWithAttributes(projectId, organizationId)
        .flatMapLatest([tasks, projectId](const std::vector<TranslationKeyViewModel>& keys) {
          return readTaskHeldValues(tasks, projectId)
              .map([keys](const TaskHeldValues& held) {
                // The captured list is const inside the lambda, so the marks go onto a copy and
                // the list that came from the source stays unmarked.
                auto marked = keys;
                markTaskHeldValues(marked, held, LanguageProviderImpl::shared());
                return marked;
              })
              .asObservable();
        });
  }

 private:
  std::shared_ptr<ProjectKeysSource> keys_;
  std::shared_ptr<const TavrineDataReference> tasks_;
};

}  // namespace

// Builds the writer together with a reader that tells it which values are held by tasks. The
// reader looks at the tasks when the writer asks, not when the writer is built, so it also sees
// tasks added in between.
std::shared_ptr<TranslationValueWriter> MachineTranslationWiring::makeTranslationValueWriter() const {
  auto tasks = tasksOf(in_.database);
  TaskHeldValuesReader heldByTasks = [tasks](const std::string& projectId) {
    return readTaskHeldValues(tasks, projectId).map([](const TaskHeldValues& held) {
      // Keeps the ids of the held values and drops which task holds them: key k1 with v1 held by
      // t1 and v2 held by t2 becomes k1 with the set v1, v2. A key without held values gets no
      // entry, because its set is created only in the inner loop.
      TaskHeldValueIds ids;
      for (const auto& [key, values] : held)
        for (const auto& [value, task] : values) ids[key].insert(value);
      return ids;
    });
  };
  return std::make_shared<TranslationValueWriterImpl>(
      in_.keyRecords(), std::shared_ptr<const TavrineDataReference>(in_.database, &in_.database->projectReference),
      in_.database->batchWriteProvider, in_.networkScheduler, in_.logger, std::move(heldByTasks));
}

namespace {

// The blank candidate values are made for the project and user selected now.
MachineTranslationEnvironment currentEnvironment(const MachineTranslationInputs& in) {
  // Filled anew for each service or converter, with a token provider of its own. Without a
  // selected project a default one is used, and without a signed-in user the user id keeps its
  // initial value.
  MachineTranslationEnvironment environment;
  environment.networkingQueue = in.networkQueue;
  environment.networkScheduler = in.networkScheduler;
  environment.httpClient = in.httpClient;
  environment.idTokenProvider = in.makeIdTokenProvider();
  environment.project = in.userSettingsProvider->selectedProject().value_or(ProjectViewModel{});
  if (auto user = in.userSettingsProvider->signedInUser()) environment.userId = user->id;
  return environment;
}

}  // namespace

std::shared_ptr<BatchTranslateService> MachineTranslationWiring::makeBatchTranslateService() const {
  // The leading :: is needed: inside the class the plain name finds this method, which takes no
  // arguments, and hides the free function of the same name. The converter builders below do the
  // same.
  return ::tavrine::makeBatchTranslateService(currentEnvironment(in_));
}

std::shared_ptr<GoogleTranslatePayloadConverter> MachineTranslationWiring::makeGoogleTranslatePayloadConverter() const {
  return ::tavrine::makeGoogleTranslatePayloadConverter(currentEnvironment(in_));
}

std::shared_ptr<DeeplTranslatePayloadConverter> MachineTranslationWiring::makeDeeplTranslatePayloadConverter() const {
  return ::tavrine::makeDeeplTranslatePayloadConverter(currentEnvironment(in_));
}

std::shared_ptr<ChatGptTranslatePayloadConverter> MachineTranslationWiring::makeChatGptTranslatePayloadConverter() const {
  return ::tavrine::makeChatGptTranslatePayloadConverter(currentEnvironment(in_));
}

std::shared_ptr<ChainedBatchJobCreator> MachineTranslationWiring::makeChainedBatchJobCreator() const {
  // Kept as the concrete type until it is returned, because the delay and the batch size are set
  // on the implementation, while callers get only the interface.
  auto creator = std::make_shared<ChainedBatchJobCreatorImpl>(makeBatchTranslateService(), in_.networkScheduler,
                                                              std::make_shared<PercentFormatterImpl>());
  creator->setDelayBetweenBatches(ChainedBatchJobCreatorImpl::defaultDelayBetweenBatches);
  creator->setBatchSize(4);
  return creator;
}

// The key source is wrapped so that values held by tasks are marked before the adapter sees the
// keys. Handing over the inner source alone would compile just as well, but the marks would be
// missing.
std::shared_ptr<BatchTranslateAdapter> MachineTranslationWiring::makeBatchTranslateAdapter() const {
  return std::make_shared<BatchTranslateAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.listSettings, in_.listPermissions,
      std::make_shared<GoogleLanguageConverterImpl>(), std::make_shared<DeeplLanguageConverterImpl>(),
      std::make_shared<ChatGptLanguageConverterImpl>(),
      std::make_shared<TaskMarkedKeysSource>(std::make_shared<KeyProviderKeysSource>(in_.keys()), tasksOf(in_.database)),
      std::make_shared<BatchStatisticsCalculatorImpl>(in_.makeTranslatability(), in_.keysIoScheduler),
      makeTranslationValueWriter(), in_.makeDummyProvider());
}

// The job creator and the value writer are made for this adapter alone, so two progress screens do
// not share the settings of one job creator.
std::shared_ptr<ProgressAdapter> MachineTranslationWiring::makeProgressAdapter() const {
  return std::make_shared<ProgressAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listSettings,
                                           in_.listPermissions, makeChainedBatchJobCreator(),
                                           makeTranslationValueWriter(), std::make_shared<PercentFormatterImpl>(),
                                           in_.makeDummyProvider());
}

std::shared_ptr<BatchResultViewController> MachineTranslationWiring::makeBatchResultViewController() const {
  // The failed keys builder captures this copy and not the wiring, so the results screen can still
  // open that list when the wiring is gone.
  auto scheduler = in_.genericScheduler;
  return std::make_shared<BatchResultViewController>(
      in_.genericScheduler,
      [scheduler](const std::vector<FailedTranslateResponse>& failures) { return makeFailedKeysScreen(scheduler, failures); });
}

// The adapter, and with it the batch service, is built right here, so the job works for the
// project and user selected when this screen is made. The results screen is built only when it is
// asked for, through a weak pointer that does not keep the wiring alive.
std::shared_ptr<ProgressViewController> MachineTranslationWiring::makeProgressViewController() const {
  auto weak = weakly();
  return std::make_shared<ProgressViewController>(
      in_.genericScheduler, makeProgressAdapter(), lazyRead(weak, &MachineTranslationWiring::makeBatchResultViewController));
}

// The progress screen is passed as a builder and not as a finished screen. Its service is thus
// made when the translation is started from here, not already when this screen opens.
std::shared_ptr<BatchTranslateViewController> MachineTranslationWiring::makeBatchTranslateViewController() const {
  auto weak = weakly();
  return std::make_shared<BatchTranslateViewController>(
      in_.genericScheduler, makeBatchTranslateAdapter(),
      lazyRead(weak, &MachineTranslationWiring::makeProgressViewController),
      in_.makeExternalLinkOpener(), BuildConfig::current());
}

}  // namespace tavrine
