#pragma once
// The screens of the project actions' cards that other builders make: the key
// list, the import screen and the export templates (ProjectActionScreens.cpp).

#include <functional>

#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class DIFactory;
class ManageKeysAdapter;
class ManageKeysViewController;

// The key list as a screen of the panels; with `closes` its bar's close button
// goes back (to the project's actions).
std::shared_ptr<BaseViewController> makeKeyListScreen(platform::rx::SchedulerPtr scheduler,
                                                      std::shared_ptr<ManageKeysViewController> list, bool closes);

// `keyListOpened`, when given, sees each key list's adapter before it binds.
void setProjectActionScreenFactories(DIFactory& factory, ProjectActionViewController::Factories& made,
                                     std::function<void(ManageKeysAdapter&)> keyListOpened = nullptr);

}  // namespace tavrine
