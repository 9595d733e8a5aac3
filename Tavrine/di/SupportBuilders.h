#pragma once
// The support conversations the home screen's side menu opens: the threads
// list beside the open thread, with the create-thread form and the messages
// screen it builds, over the thread and message providers it is given.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace platform::prefs {
class UserDefaults;
}

namespace tavrine {

class EntityIdGenerator;
class FileCacher;
class HomeViewController;
class MessageProvider;
class PermissionResolver;
class ThreadProvider;
class UrlPathEncoder;
class UserSettingsProvider;

// Everything the support screens are built over (DIFactory::supportInputs()).
struct SupportInputs {
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  std::shared_ptr<PermissionResolver> permissionResolver;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // The signed-in user and organisation the conversations are of.
  std::shared_ptr<const UserSettingsProvider> settings;
  // Where unsent replies and new threads are kept.
  std::shared_ptr<platform::prefs::UserDefaults> drafts;
  // The records, asked as the support screen is built.
  std::function<std::shared_ptr<ThreadProvider>()> threads;
  std::function<std::shared_ptr<MessageProvider>()> messages;
  std::function<platform::rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>&)> users;
  // The attachments of messages: their cached files and paths.
  std::shared_ptr<FileCacher> fileCacher;
  std::function<std::shared_ptr<UrlPathEncoder>()> makeUrlPathEncoder;
};

void setSupportScreenFactory(const SupportInputs& inputs, HomeViewController& home);

}  // namespace tavrine
