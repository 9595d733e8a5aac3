#pragma once
// The factory's settings screens opened from the project actions menu: platforms,
// features, statuses, tags and glossary terms, each list with its form.

#include <functional>
#include <map>
#include <memory>

#include "Tavrine/modules/project/ProjectActionAdapter.h"
#include "Tavrine/shared/coded/EntityType.h"

namespace tavrine {

class BaseViewController;
class DIFactory;
class SettingsListViewController;

using SettingsScreenFactories = std::map<ActionWithDescription, std::function<std::shared_ptr<BaseViewController>()>>;

// A new list of the project's platforms, features, statuses or tags, or of the
// organisation's glossary terms (by `type`), in manage mode; null for any other
// type. openForSelection makes it a picker.
std::shared_ptr<SettingsListViewController> makeSettingsListScreen(const std::shared_ptr<DIFactory>& factory,
                                                                   EntityType type);

// Adds the settings screens to the actions menu's factories; they hold the factory.
void addSettingsScreens(const std::shared_ptr<DIFactory>& factory, SettingsScreenFactories& screens);

}  // namespace tavrine
