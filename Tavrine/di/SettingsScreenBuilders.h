#pragma once
// The factory's settings screens opened from the project actions menu: platforms,
// features, statuses, tags and glossary terms, each list with its form.

#include <functional>
#include <map>
#include <memory>

#include "Tavrine/modules/project/adapters/ProjectActionAdapter.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

namespace countries {
class CountryProvider;
}
class BaseViewController;
class CountrySelectionViewController;
class EntityIdGenerator;
class FeatureFlagProvider;
class FeatureProvider2;
class FileCacher;
class ImageDropInteraction;
class ImageFileTypeIdentifier;
class LegacyCountryProvider;
class PdfToUIImageConverter;
class PermissionResolver;
class PlatformProvider2;
class SettingsListViewController;
class StatusProvider2;
class TagProvider2;
class TermProvider2;
class UrlPathEncoder;
class UserSettingsProvider;
struct CountrySelectionConfig;

using SettingsScreenFactories = std::map<ActionWithDescription, std::function<std::shared_ptr<BaseViewController>()>>;

// Everything the settings lists and their forms are built over
// (DIFactory::settingsScreenInputs()).
struct SettingsScreenInputs {
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  std::shared_ptr<UserSettingsProvider> settings;
  std::shared_ptr<PermissionResolver> permissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // The record providers, asked as a list is built.
  std::function<std::shared_ptr<PlatformProvider2>()> platforms;
  std::function<std::shared_ptr<FeatureProvider2>()> makeFeatures;
  std::function<std::shared_ptr<StatusProvider2>()> statuses;
  std::function<std::shared_ptr<TagProvider2>()> tags;
  std::function<std::shared_ptr<TermProvider2>()> terms;
  // The countries a feature and its form offer, and their pickers.
  std::shared_ptr<const LegacyCountryProvider> legacyCountries;
  std::shared_ptr<countries::CountryProvider> countryProvider;
  std::shared_ptr<FeatureFlagProvider> featureFlags;
  std::function<std::shared_ptr<CountrySelectionViewController>(const CountrySelectionConfig&)> countryPicker;
  // The platform form's icons: the files it caches, their paths and the image drop.
  std::shared_ptr<FileCacher> fileCacher;
  std::function<std::shared_ptr<UrlPathEncoder>()> makeUrlPathEncoder;
  std::function<std::shared_ptr<ImageDropInteraction>(std::shared_ptr<const PdfToUIImageConverter>,
                                                      std::shared_ptr<const ImageFileTypeIdentifier>)>
      makeImageDropInteraction;
};

// A new list of the project's platforms, features, statuses or tags, or of the
// organisation's glossary terms (by `type`), in manage mode; null for any other
// type. openForSelection makes it a picker.
std::shared_ptr<SettingsListViewController> makeSettingsListScreen(const SettingsScreenInputs& inputs, EntityType type);

// Adds the settings screens to the actions menu's factories, each over the inputs.
void addSettingsScreens(const SettingsScreenInputs& inputs, SettingsScreenFactories& screens);

}  // namespace tavrine
