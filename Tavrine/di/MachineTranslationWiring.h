#pragma once
// The machine translation's wiring, one for the factory
// (DIFactory::machineTranslation()): the batch translate screen, the progress
// screen of a running job and the results screen, the chained job creator and
// batch service the job runs on, the services' payload converters and the
// writer of the translated values (BatchTranslateBuilders.cpp). Every call
// builds new screens, adapters and services over the providers of the inputs
// the factory fills once (DIFactory::machineTranslationInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/WiringInputs.h"
#include "platform/rx/Scheduler.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class ExternalLinkOpener;
class FirestoreReference;
class IdTokenProvider;
class PermissionResolver;
class TavrineLogger;
class Translatability;
class TranslationKeyDbProvider;
class TranslationKeyProvider2;
class UserSettingsProvider;
struct AppSettingsTypes;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class BatchResultViewController;
class BatchTranslateAdapter;
class BatchTranslateService;
class BatchTranslateViewController;
class ChainedBatchJobCreator;
class ChatGptTranslatePayloadConverter;
class DeeplTranslatePayloadConverter;
class DummyProvider;
class GoogleTranslatePayloadConverter;
class ProgressAdapter;
class ProgressViewController;
class TranslationValueWriter;

// Everything the machine translation's screens and services are built over.
struct MachineTranslationInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  // The statistics' reading of the keys.
  platform::rx::SchedulerPtr keysIoScheduler;
  // The providers' requests.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::function<std::shared_ptr<const IdTokenProvider>()> makeIdTokenProvider;
  // The project and user selected when a service is built.
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  // The screens' scope over the settings and the permissions they check.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  // Where the translated values are written.
  std::shared_ptr<FirestoreReference> database;
  std::shared_ptr<TavrineLogger> logger;
  OnFirstRead<TranslationKeyProvider2> keys;
  OnFirstRead<TranslationKeyDbProvider> keyRecords;
  // New on every call.
  std::function<std::shared_ptr<Translatability>()> makeTranslatability;
  std::function<std::shared_ptr<ExternalLinkOpener>()> makeExternalLinkOpener;
  std::function<std::shared_ptr<DummyProvider>()> makeDummyProvider;
};

class MachineTranslationWiring final : public HeldWiring<MachineTranslationWiring> {
 public:
  explicit MachineTranslationWiring(MachineTranslationInputs inputs);

  std::shared_ptr<BatchTranslateViewController> makeBatchTranslateViewController() const;
  std::shared_ptr<BatchTranslateAdapter> makeBatchTranslateAdapter() const;
  std::shared_ptr<ProgressViewController> makeProgressViewController() const;
  std::shared_ptr<ProgressAdapter> makeProgressAdapter() const;
  std::shared_ptr<BatchResultViewController> makeBatchResultViewController() const;
  std::shared_ptr<ChainedBatchJobCreator> makeChainedBatchJobCreator() const;
  // Its blank candidate values are made for the project and user selected when it is built.
  std::shared_ptr<BatchTranslateService> makeBatchTranslateService() const;
  std::shared_ptr<GoogleTranslatePayloadConverter> makeGoogleTranslatePayloadConverter() const;
  std::shared_ptr<DeeplTranslatePayloadConverter> makeDeeplTranslatePayloadConverter() const;
  std::shared_ptr<ChatGptTranslatePayloadConverter> makeChatGptTranslatePayloadConverter() const;
  std::shared_ptr<TranslationValueWriter> makeTranslationValueWriter() const;

 private:
  const MachineTranslationInputs in_;
};

}  // namespace tavrine
