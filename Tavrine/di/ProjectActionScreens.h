#pragma once
// The screens of the project actions' cards that other builders make: the key
// list, the import screen and the export templates (ProjectActionScreens.cpp).

#include <functional>

#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class ManageKeysAdapter;
class ManageKeysViewController;
struct AppSettingsTypes;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;

// Everything the cards' screens are built over (DIFactory::projectActionScreenInputs()).
struct ProjectActionScreenInputs {
  platform::rx::SchedulerPtr genericScheduler;
  // The selected project and organisation and the signed-in user.
  std::shared_ptr<AppUserSettingsProvider> settings;
  // The other wirings' screens, new for each card opened; none once the program is gone.
  std::function<std::shared_ptr<ManageKeysViewController>()> keyList;
  std::function<std::shared_ptr<BaseViewController>()> imports;
  std::function<std::shared_ptr<BaseViewController>(const ProjectViewModel&, const UserViewModel&)> exportTemplates;
};

// The key list as a screen of the panels; with `closes` its bar's close button
// goes back (to the project's actions).
std::shared_ptr<BaseViewController> makeKeyListScreen(platform::rx::SchedulerPtr scheduler,
                                                      std::shared_ptr<ManageKeysViewController> list, bool closes);

// `keyListOpened`, when given, sees each key list's adapter before it binds.
void setProjectActionScreenFactories(const ProjectActionScreenInputs& inputs, ProjectActionViewController::Factories& made,
                                     std::function<void(ManageKeysAdapter&)> keyListOpened = nullptr);

}  // namespace tavrine
