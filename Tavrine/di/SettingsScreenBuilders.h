#pragma once
// The factory's settings screens opened from the project actions menu: platforms,
// features, statuses, tags and glossary terms, each list with its form.

#include <functional>
#include <map>
#include <memory>

#include "Tavrine/modules/project/ProjectActionAdapter.h"

namespace tavrine {

class BaseViewController;
class DIFactory;

using SettingsScreenFactories = std::map<ActionWithDescription, std::function<std::shared_ptr<BaseViewController>()>>;

// Adds the settings screens to the actions menu's factories; they hold the factory.
void addSettingsScreens(const std::shared_ptr<DIFactory>& factory, SettingsScreenFactories& screens);

}  // namespace tavrine
