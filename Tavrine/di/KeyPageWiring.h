#pragma once
// The wiring of a key's screenshots and discussion pages, one for the factory
// (DIFactory::keyPages()): the pages the key editor's container and the deep
// links open, the relay of the mentions a sent message makes to the key
// lists, and the window a screenshot opens in (KeyPageBuilders.cpp). Every
// call builds a new page with a new adapter over the providers of its inputs,
// which the factory fills once (DIFactory::keyPageInputs()).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/di/WiringInputs.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/Scheduler.h"

namespace platform::prefs {
class UserDefaults;
}

namespace tavrine {

class EntityIdGenerator;
class FileCacher;
class KeyMessageProvider;
class MentionProvider;
class PermissionResolverImpl;
class ScreenshotProvider2;
class TavrineLogger;
class UrlPathEncoder;
class UserProvider2;
struct AppSettingsTypes;
struct ProjectMemberViewModel;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class KeyDiscussAdapter;
class KeyDiscussViewController;
class KeyScreenshotsAdapter;
class KeyScreenshotsViewController;
class ManageKeysViewController;

// Everything a key's pages are built over.
struct KeyPageInputs {
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  std::shared_ptr<PermissionResolverImpl> permissionResolver;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  std::shared_ptr<FileCacher> fileCacher;
  std::shared_ptr<TavrineLogger> logger;
  // Where the discussion's composer notes that its hint was shown.
  std::shared_ptr<platform::prefs::UserDefaults> userDefaults;
  std::shared_ptr<UserProvider2> users;
  OnFirstRead<ScreenshotProvider2> screenshots;
  OnFirstRead<KeyMessageProvider> keyMessages;
  OnFirstRead<MentionProvider> mentions;
  std::function<std::shared_ptr<UrlPathEncoder>()> makeUrlPathEncoder;
  // A project's accepted and invited members (organisation id, project id).
  std::function<platform::rx::Observable<std::vector<ProjectMemberViewModel>>(const std::string&, const std::string&)>
      projectMembers;
};

class KeyPageWiring final {
 public:
  explicit KeyPageWiring(KeyPageInputs inputs);

  std::shared_ptr<KeyScreenshotsAdapter> makeKeyScreenshotsAdapter() const;
  std::shared_ptr<KeyScreenshotsViewController> makeKeyScreenshotsViewController() const;
  std::shared_ptr<KeyDiscussAdapter> makeKeyDiscussAdapter() const;
  std::shared_ptr<KeyDiscussViewController> makeKeyDiscussViewController() const;
  // The mention requests of the messages sent from any discussion go to this list's adapter.
  void relayMentionRequests(ManageKeysViewController& list) const;
  // The screenshot window of a "viewScreenshot" activity.
  void registerScreenshotScene() const;

 private:
  const KeyPageInputs in_;
};

}  // namespace tavrine
