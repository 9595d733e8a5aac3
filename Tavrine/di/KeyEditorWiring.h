#pragma once
// The key editor's wiring, one for the factory (DIFactory::keyEditor()): the
// update-key page with its collaborators and machine translation, the
// container of the key's pages, the create-key form, and the key list's editor
// window (KeyEditorBuilders.cpp). The container's screenshots and discussion
// pages are KeyPageWiring's, which it reaches through its inputs. Every call
// builds new screens with new adapters over the providers of its inputs, which
// the factory fills once (DIFactory::keyEditorInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/WiringInputs.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "platform/rx/Scheduler.h"

namespace platform::docdb {
class Database;
}
namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class EntityIdGenerator;
class FileCacher;
class IdTokenProvider;
class KeyForeignRecordStreams;
class ManageMilestonesViewController;
class MergeEmptyTranslations;
class PermissionResolverImpl;
class RemoteFileStorageImpl;
class ScreenshotProvider2;
class SettingsListViewController;
class TaskStatusTrackerImpl;
class TavrineLogger;
class TextUtils;
class Translatability;
class TranslationKeyDbProvider;
class TranslationKeyProvider2;
class UrlPathEncoder;
struct AppSettingsTypes;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class CreateTranslationKeyAdapter;
class CreateTranslationKeyViewController;
class KeyDiscussViewController;
class KeyParentViewController;
class KeyScreenshotsViewController;
class LocalizableContentCreator;
class ManageKeysViewController;
class TranslationValueHighlighter;
class UpdateTranslationKeyAdapter;
class UpdateTranslationKeyViewController;
struct MachineTranslationEnvironment;

// Everything the key editor's screens are built over.
struct KeyEditorInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  platform::rx::SchedulerPtr computationScheduler;
  // Machine translation's requests.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<platform::http::HttpClient> httpClient;
  // Where the names of the members who saved a colleague's text are read.
  std::shared_ptr<platform::docdb::Database> database;
  std::function<std::shared_ptr<const IdTokenProvider>()> makeIdTokenProvider;
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  std::shared_ptr<PermissionResolverImpl> permissionResolver;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  std::shared_ptr<FileCacher> fileCacher;
  std::shared_ptr<TextUtils> textUtils;
  std::shared_ptr<TavrineLogger> logger;
  OnFirstRead<TranslationKeyProvider2> keys;
  // A copied key's stored record and screenshots.
  OnFirstRead<TranslationKeyDbProvider> keyRecords;
  OnFirstRead<ScreenshotProvider2> screenshots;
  OnFirstRead<TaskStatusTrackerImpl> taskTracker;
  // New on every call.
  std::function<std::shared_ptr<KeyForeignRecordStreams>()> joinedRecords;
  std::function<std::shared_ptr<UrlPathEncoder>()> makeUrlPathEncoder;
  std::function<std::shared_ptr<MergeEmptyTranslations>()> makeMergeEmptyTranslations;
  std::function<std::shared_ptr<Translatability>()> makeTranslatability;
  std::function<std::shared_ptr<RemoteFileStorageImpl>()> makeRemoteFileStorage;
  // The tags page's pickers: a settings list of that type, and the milestones list.
  std::function<std::shared_ptr<SettingsListViewController>(EntityType)> settingsList;
  std::function<std::shared_ptr<ManageMilestonesViewController>()> milestonesList;
  // The container's other pages, and the list's relay of the mentions its discussions send.
  std::function<std::shared_ptr<KeyScreenshotsViewController>()> screenshotsPage;
  std::function<std::shared_ptr<KeyDiscussViewController>()> discussionPage;
  std::function<void(ManageKeysViewController&)> relayMentionRequests;
};

class KeyEditorWiring final : public HeldWiring<KeyEditorWiring> {
 public:
  explicit KeyEditorWiring(KeyEditorInputs inputs);

  std::shared_ptr<LocalizableContentCreator> makeLocalizableContentCreator() const;
  // The selected project and signed-in user of the moment, with the network pieces.
  MachineTranslationEnvironment makeMachineTranslationEnvironment() const;
  std::shared_ptr<TranslationValueHighlighter> makeTranslationValueHighlighter() const;
  std::shared_ptr<UpdateTranslationKeyAdapter> makeUpdateTranslationKeyAdapter() const;
  std::shared_ptr<UpdateTranslationKeyViewController> makeUpdateTranslationKeyViewController() const;
  std::shared_ptr<KeyParentViewController> makeKeyParentViewController() const;
  std::shared_ptr<CreateTranslationKeyAdapter> makeCreateTranslationKeyAdapter() const;
  std::shared_ptr<CreateTranslationKeyViewController> makeCreateTranslationKeyViewController() const;
  // The key list opens its keys in an editor window of these builders, and its
  // mention requests of sent messages go to the list's adapter.
  void attachKeyEditor(ManageKeysViewController& list) const;

 private:
  const KeyEditorInputs in_;
};

}  // namespace tavrine
