#include "Tavrine/di/SupportBuilders.h"

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/discussions/SupportThread.h"
#include "Tavrine/discussions/support/SupportScreens.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/scope/UserSettingsProviderAdapter.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/ui/SplitViewController.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens supportScreensCatalogued{
    {"support-threads", &ThreadViewController::staticMetaObject},
    {"support-messages", &MessageViewController::staticMetaObject},
    {"support-new-thread", &CreateThreadViewController::staticMetaObject},
};

}  // namespace

namespace {

namespace rx = platform::rx;

struct SupportServices {
  std::shared_ptr<const UserSettingsProvider> settings;
  std::shared_ptr<SupportDrafts> drafts;
  std::shared_ptr<ThreadProvider> threads;
  std::shared_ptr<MessageProvider> messages;
  std::function<rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>&)> users;
};

SupportServices supportServices(const DIFactory& f) {
  SupportServices s;
  s.settings = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(f.userSettingsProvider);
  s.drafts = std::make_shared<SupportDrafts>(f.userDefaults);
  s.threads = f.threadProvider();
  s.messages = f.messageProvider();
  auto users = f.userProvider;
  s.users = [users](const std::vector<std::string>& ids) { return users->observeUsers(ids); };
  return s;
}

std::shared_ptr<MessageViewController> makeMessageViewController(const DIFactory& f, const SupportServices& s) {
  MessageAdapter::Dependencies d;
  d.genericScheduler = f.genericScheduler;
  d.networkScheduler = f.networkScheduler;
  d.userSettingsProvider = s.settings;
  auto messages = s.messages;
  d.observeMessages = [messages](const std::string& threadId) { return messages->observeMessages(threadId); };
  d.observeUsers = s.users;
  d.saveMessage = [messages](const MessageViewModel& m) { return messages->save(m); };
  d.entityIdGenerator = f.entityIdGenerator;
  d.urlPathEncoder = f.makeUrlPathEncoder();
  d.fileCacher = f.fileCacher;
  d.drafts = s.drafts;
  d.supportUser = UnknownUserProvider().supportUser();
  auto codec = std::make_shared<const platform::images::ImageCodecImpl>();
  auto converter = std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
  return std::make_shared<MessageViewController>(f.genericScheduler, std::make_shared<MessageAdapter>(std::move(d)),
                                                 converter);
}

std::shared_ptr<platform::ui::ViewController> makeSupportScreen(const std::shared_ptr<DIFactory>& factory) {
  const DIFactory& f = *factory;
  const SupportServices s = supportServices(f);
  ThreadAdapter::Dependencies d;
  d.genericScheduler = f.genericScheduler;
  d.networkScheduler = f.networkScheduler;
  d.userSettingsProvider = s.settings;
  auto threads = s.threads;
  auto messages = s.messages;
  d.observeThreads = [threads](const UserViewModel& user) { return threads->observeThreads(user); };
  d.observeUsers = s.users;
  d.saveThread = [threads](const ThreadViewModel& t) { return threads->save(t); };
  d.deleteThread = [threads](const ThreadViewModel& t) { return threads->deleteRecord(t); };
  d.markSeenByCreator = [threads](const ThreadViewModel& t) { return threads->markSeenByCreator(t); };
  d.markSeenByKelm = [threads](const ThreadViewModel& t) { return threads->markSeenByKelm(t); };
  d.saveMessage = [messages](const MessageViewModel& m) { return messages->save(m); };
  auto drafts = s.drafts;
  d.didStoreNewThread = [drafts](const NewThread& n) { drafts->setNewThread(n.newThread.createdBy, {}); };
  d.supportUser = UnknownUserProvider().supportUser();
  auto list = std::make_shared<ThreadViewController>(f.genericScheduler, std::make_shared<ThreadAdapter>(std::move(d)));
  std::weak_ptr<DIFactory> weak = factory;
  list->messageVCFactory = [weak, s]() -> std::shared_ptr<MessageViewController> {
    auto self = weak.lock();
    return self ? makeMessageViewController(*self, s) : nullptr;
  };
  list->createThreadVCFactory = [weak, s]() -> std::shared_ptr<CreateThreadViewController> {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto adapter = std::make_shared<CreateThreadAdapter>(
        self->genericScheduler, self->networkScheduler, self->permissionResolver,
        std::make_shared<SupportScopeSettings>(s.settings), self->entityIdGenerator, s.drafts);
    return std::make_shared<CreateThreadViewController>(self->genericScheduler, adapter);
  };
  return makeSupportSplitView(list);
}

}  // namespace

void setSupportScreenFactory(DIFactory& factory, HomeViewController& home) {
  std::weak_ptr<DIFactory> weak = factory.shared_from_this();
  home.supportVCFactory = [weak]() -> std::shared_ptr<platform::ui::ViewController> {
    auto self = weak.lock();
    return self ? makeSupportScreen(self) : nullptr;
  };
}

}  // namespace tavrine
