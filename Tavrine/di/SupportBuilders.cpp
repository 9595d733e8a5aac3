/*
 * Wires the support screens to the data they run on. The factory gathers a plain struct of inputs,
 * the home screen gets a callback holding a copy of it, and no screen or provider is asked for
 * until that callback runs. Each run asks for the thread and message providers once, wraps the
 * drafts store, and builds a thread list that makes its message and new-thread screens on demand.
 * Those screens share the services of their list, so a draft or provider is the same object across
 * one opening and is wrapped or asked for again in the next.
 */
#include "Tavrine/di/SupportBuilders.h"

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/discussions/SupportThread.h"
#include "Tavrine/discussions/support/screens/SupportScreens.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/scope/UserSettingsProviderAdapter.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/ui/SplitViewController.h"
#include "Tavrine/di/LazyMember.h"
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

// What one opening of support shares. Copies are cheap and share the objects behind the pointers,
// so the screen callbacks can each hold one by value.
struct SupportServices {
  std::shared_ptr<const UserSettingsProvider> settings;
  std::shared_ptr<SupportDrafts> drafts;
  std::shared_ptr<ThreadProvider> threads;
  std::shared_ptr<MessageProvider> messages;
  std::function<rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>&)> users;
};

// Calls the provider getters at once, so the thread and message pointers can come back null; the
// caller checks them before building anything on them.
SupportServices supportServices(const SupportInputs& in) {
  SupportServices s;
  s.settings = in.settings;
  s.drafts = std::make_shared<SupportDrafts>(in.drafts);
  s.threads = in.threads();
  s.messages = in.messages();
  s.users = in.users;
  return s;
}

// Each call makes a new adapter and screen over the shared services: three calls within one
// opening give three adapters, but one message provider and one drafts object.
std::shared_ptr<MessageViewController> makeMessageViewController(const SupportInputs& in, const SupportServices& s) {
  MessageAdapter::Dependencies d;
  d.genericScheduler = in.genericScheduler;
  d.networkScheduler = in.networkScheduler;
  d.userSettingsProvider = s.settings;
  auto messages = s.messages;
  d.observeMessages = [messages](const std::string& threadId) { return messages->observeMessages(threadId); };
  d.observeUsers = s.users;
  d.saveMessage = [messages](const MessageViewModel& m) { return messages->save(m); };
  d.entityIdGenerator = in.entityIdGenerator;
  d.urlPathEncoder = in.makeUrlPathEncoder();
  d.fileCacher = in.fileCacher;
  d.drafts = s.drafts;
  d.supportUser = UnknownUserProvider().supportUser();
  // One codec serves both the PDF converter and the image converter around it.
  auto codec = std::make_shared<const platform::images::ImageCodecImpl>();
  auto converter = std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
  return std::make_shared<MessageViewController>(in.genericScheduler, std::make_shared<MessageAdapter>(std::move(d)),
                                                 converter);
}

std::shared_ptr<platform::ui::ViewController> makeSupportScreen(const SupportInputs& in) {
  const SupportServices s = supportServices(in);
  // Without both providers there is no screen, so whoever calls the home screen's callback must
  // expect null. Past this check the callbacks below use the two pointers unchecked.
  if (!s.threads || !s.messages) return nullptr;
  ThreadAdapter::Dependencies d;
  d.genericScheduler = in.genericScheduler;
  d.networkScheduler = in.networkScheduler;
  d.userSettingsProvider = s.settings;
  // Taken into a local so that the callbacks own the provider by value; the adapter outlives this
  // call, and a reference to the local services would dangle.
  auto threads = s.threads;
  d.primaryDataProvider = threads;
  auto messages = s.messages;
  d.observeThreads = [threads](const UserViewModel& user) { return threads->observeThreads(user); };
  d.observeUsers = s.users;
  d.saveThread = [threads](const ThreadViewModel& t) { return threads->save(t); };
  d.deleteThread = [threads](const ThreadViewModel& t) { return threads->deleteRecord(t); };
  d.markSeenByCreator = [threads](const ThreadViewModel& t) { return threads->markSeenByCreator(t); };
  d.markSeenByKelm = [threads](const ThreadViewModel& t) { return threads->markSeenByKelm(t); };
  d.saveMessage = [messages](const MessageViewModel& m) { return messages->save(m); };
  auto drafts = s.drafts;
  // Empties the draft kept under the thread's creator once the thread is stored. This must be the
  // drafts object given to the new-thread form below.
  d.didStoreNewThread = [drafts](const NewThread& n) { drafts->setNewThread(n.newThread.createdBy, {}); };
  d.supportUser = UnknownUserProvider().supportUser();
  auto list = std::make_shared<ThreadViewController>(in.genericScheduler, std::make_shared<ThreadAdapter>(std::move(d)));
  // Both callbacks copy the inputs and services, since they run after this function has returned.
  list->messageVCFactory = [in, s]() -> std::shared_ptr<MessageViewController> { return makeMessageViewController(in, s); };
  list->createThreadVCFactory = [in, s]() -> std::shared_ptr<CreateThreadViewController> {
    auto adapter = std::make_shared<CreateThreadAdapter>(in.genericScheduler, in.networkScheduler, in.permissionResolver,
                                                         std::make_shared<SupportScopeSettings>(s.settings),
                                                         in.entityIdGenerator, s.drafts);
    return std::make_shared<CreateThreadViewController>(in.genericScheduler, adapter);
  };
  return makeSupportSplitView(list);
}

}  // namespace

void setSupportScreenFactory(const SupportInputs& in, HomeViewController& home) {
  // The copy of the inputs lives as long as the callback, so the caller's own may go out of scope.
  home.supportVCFactory = [in]() -> std::shared_ptr<platform::ui::ViewController> { return makeSupportScreen(in); };
}

// Must be called on a factory owned by a shared_ptr; otherwise weak_from_this() gives an empty
// pointer and the lazy reads have no factory to reach.
SupportInputs DIFactory::supportInputs() const {
  SupportInputs in;
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.permissionResolver = permissionResolver;
  in.entityIdGenerator = entityIdGenerator;
  in.settings = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(userSettingsProvider);
  in.drafts = userDefaults;
  // The screen holds the factory weakly: once it is gone, no further records.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.threads = lazyRead(weak, &DIFactory::threadProvider);
  in.messages = lazyRead(weak, &DIFactory::messageProvider);
  // Held strongly, unlike the lazy reads: the callback captures the provider itself, not the
  // factory, and keeps it alive.
  auto users = userProvider;
  in.users = [users](const std::vector<std::string>& ids) { return users->observeUsers(ids); };
  in.fileCacher = fileCacher;
  in.makeUrlPathEncoder = lazyRead(weak, &DIFactory::makeUrlPathEncoder);
  return in;
}

}  // namespace tavrine
