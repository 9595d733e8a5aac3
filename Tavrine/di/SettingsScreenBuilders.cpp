// The factory's settings screens. Every call builds a new list screen and adapter;
// each editor the list opens gets a new form adapter.

#include "Tavrine/di/SettingsScreenBuilders.h"

#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/settings/screens/TranslationSettingsScreens.h"
#include "Tavrine/projects/PrebuiltPlatform.h"
#include "Tavrine/settings/screens/ProjectSettingsScreens.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/pickers/CountrySelectionViewController.h"
#include "platform/images/ImageCodecImpl.h"
#include "Tavrine/di/ScreenCatalogue.h"
#include "CountryDatabase/picker/CountryPicker.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens settingsScreensCatalogued{
    {"name-entry", &NameEntityViewController::staticMetaObject},
    {"project-languages", &ProjectLangsViewController::staticMetaObject},
    {"file-formats", &FileFormatsViewController::staticMetaObject},
    {"platforms", &SettingsListViewController::staticMetaObject, "common_platform"},
    {"platform-form", &SettingsFormViewController::staticMetaObject, "common_platform"},
    {"features", &SettingsListViewController::staticMetaObject, "common_feature"},
    {"feature-form", &SettingsFormViewController::staticMetaObject, "common_feature"},
    {"statuses", &SettingsListViewController::staticMetaObject, "common_translation_status"},
    {"status-form", &SettingsFormViewController::staticMetaObject, "common_translation_status"},
    {"tags", &SettingsListViewController::staticMetaObject, "common_tag"},
    {"tag-form", &SettingsFormViewController::staticMetaObject, "common_tag"},
    {"glossary", &SettingsListViewController::staticMetaObject, "common_term"},
    {"glossary-term-form", &SettingsFormViewController::staticMetaObject, "common_term"},
    {"country-module-picker", &countries::CountryPicker::staticMetaObject},
};

}  // namespace

namespace {

// One codec serves the URL converter and both PDF converters below. The form adapter's services
// are collected in `s`, which is passed on in the last statement, so a service has to be set
// before that.
std::shared_ptr<CreatePlatformAdapter> makeCreatePlatformAdapter(const SettingsScreenInputs& in) {
  auto codec = std::make_shared<platform::images::ImageCodecImpl>();
  CreatePlatformAdapter::Services s;
  s.urlToUiImageConverter =
      std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
  s.imageDropInteraction = in.makeImageDropInteraction(std::make_shared<PdfToUIImageConverterImpl>(codec),
                                                       std::make_shared<ImageFileTypeIdentifierImpl>());
  // Set before the prebuilt platforms are made, because that provider is given this same encoder;
  // moved below it, the provider would receive a field not yet filled.
  s.urlPathEncoder = in.makeUrlPathEncoder();
  s.fileCacher = in.fileCacher;
  s.prebuiltPlatformProvider = std::make_shared<PrebuiltPlatformProviderImpl>(
      s.urlPathEncoder, in.fileCacher, [](std::string_view icon) -> std::shared_ptr<const platform::images::RgbaImage> {
        const QImage image = kitImage(std::string(icon), 64).toImage();
        // An icon without an image gives a null pointer, not a wrapped empty picture.
        if (image.isNull()) return nullptr;
        return std::make_shared<const platform::images::RgbaImage>(rgbaImageOf(image));
      });
  // Stored as a callback: the icon is fetched when asked for, not while the adapter is being put
  // together.
  s.defaultIcon = [] { return kitImage("icon_platform_any", 64).toImage(); };
  return std::make_shared<CreatePlatformAdapter>(in.genericScheduler, in.networkScheduler, in.permissions, in.settings,
                                                 in.entityIdGenerator, s);
}

}  // namespace

// Pairs a list adapter, built at once over the provider for `type`, with a callback that builds
// the form adapter. The callbacks capture `in` by value, since they can run after the caller's
// inputs are gone. List and form get the same settings and permissions, so both work on one
// account. For EntityType::tag the list reads in.tags(), and the callback makes a
// CreateTagAdapter.
std::shared_ptr<SettingsListViewController> makeSettingsListScreen(const SettingsScreenInputs& in, EntityType type) {
  switch (type) {
    case EntityType::platform: {
      auto list = std::make_shared<ManagePlatformsAdapter>(in.genericScheduler, in.networkScheduler, in.platforms(),
                                                           in.settings, in.permissions);
      return makeManagePlatformsScreen(in.genericScheduler, list, [in] { return makeCreatePlatformAdapter(in); });
    }
    case EntityType::feature: {
      FeatureCountryPickers countryPicker(in.countryPicker);
      // The flags are optional: when they are null, useModulePicker keeps its default, while the
      // module's country provider is passed on either way.
      if (in.featureFlags) countryPicker.useModulePicker = in.featureFlags->observeBool(FeatureFlag::useTerralogue);
      countryPicker.moduleProvider = in.countryProvider;
      auto list = std::make_shared<ManageFeaturesAdapter>(in.genericScheduler, in.networkScheduler, in.makeFeatures(),
                                                          in.settings, in.permissions);
      return makeManageFeaturesScreen(
          in.genericScheduler, list,
          [in]() -> std::shared_ptr<CreateFeatureAdapter> {
            // legacyCountries is dereferenced only when a form adapter is made, so a null one
            // would go unnoticed until then; unlike the flags, it has to be set for features.
            return std::make_shared<CreateFeatureAdapter>(in.genericScheduler, in.networkScheduler, in.permissions,
                                                          in.settings, in.entityIdGenerator, *in.legacyCountries);
          },
          countryPicker);
    }
    case EntityType::translationStatus: {
      // in.statuses() is called once, for the list; the form adapter below is given no status
      // provider.
      auto list = std::make_shared<ManageStatusAdapter>(in.genericScheduler, in.networkScheduler, in.statuses(),
                                                        in.settings, in.permissions);
      return makeManageStatusScreen(in.genericScheduler, list, [in]() -> std::shared_ptr<CreateStatusAdapter> {
        return std::make_shared<CreateStatusAdapter>(in.genericScheduler, in.networkScheduler, in.permissions,
                                                     in.settings, in.entityIdGenerator);
      });
    }
    case EntityType::tag: {
      auto list = std::make_shared<ManageTagsAdapter>(in.genericScheduler, in.networkScheduler, in.tags(), in.settings,
                                                      in.permissions);
      return makeManageTagsScreen(in.genericScheduler, list, [in]() -> std::shared_ptr<CreateTagAdapter> {
        return std::make_shared<CreateTagAdapter>(in.genericScheduler, in.networkScheduler, in.permissions,
                                                  in.settings, in.entityIdGenerator);
      });
    }
    case EntityType::term: {
      auto list = std::make_shared<ManageTermsAdapter>(in.genericScheduler, in.networkScheduler, in.terms(),
                                                       in.settings, in.permissions);
      return makeManageTermsScreen(in.genericScheduler, list, [in]() -> std::shared_ptr<CreateTermAdapter> {
        return std::make_shared<CreateTermAdapter>(in.genericScheduler, in.networkScheduler, in.permissions,
                                                   in.settings, in.entityIdGenerator);
      });
    }
    // Types without a settings list end here, so a caller passing an arbitrary type has to check
    // for null. A new type needs a case above and, to be reachable as an action, an entry in
    // addSettingsScreens.
    default: return nullptr;
  }
}

// Registers builders, not screens: nothing is constructed until an entry is called, and calling it
// twice gives two separate screens. An entry already present for one of these actions is replaced.
void addSettingsScreens(const SettingsScreenInputs& in, SettingsScreenFactories& screens) {
  auto list = [in](EntityType type) {
    // The inner lambda copies both `in` and `type`, so an entry depends neither on `list` nor on
    // the caller's inputs once this function has returned. The five types used below have their
    // case in makeSettingsListScreen and don't reach its null default.
    return [in, type]() -> std::shared_ptr<BaseViewController> { return makeSettingsListScreen(in, type); };
  };
  screens[FrequentAction::managePlatforms] = list(EntityType::platform);
  screens[FrequentAction::manageFeatures] = list(EntityType::feature);
  screens[FrequentAction::manageStatuses] = list(EntityType::translationStatus);
  screens[FrequentAction::manageTags] = list(EntityType::tag);
  screens[FrequentAction::manageTerms] = list(EntityType::term);
}

// Takes a snapshot: schedulers and account services are assigned as they are now, so inputs taken
// earlier don't follow a later change of these members. weak_from_this() needs a factory owned by
// a shared_ptr; without one the weak pointer is empty and the country picker below returns null.
SettingsScreenInputs DIFactory::settingsScreenInputs() const {
  SettingsScreenInputs in;
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.settings = account.userSettingsProvider;
  in.permissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  // The lists and pickers hold the factory weakly: a screen left open past it gets nothing more.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  // Members are passed by address, not called here; makeSettingsListScreen calls the field that
  // matches its type, such as in.tags() for EntityType::tag.
  in.platforms = lazyRead(weak, &DIFactory::platformProvider2);
  in.makeFeatures = lazyRead(weak, &DIFactory::makeFeatureProvider2);
  in.statuses = lazyRead(weak, &DIFactory::statusProvider2);
  in.tags = lazyRead(weak, &DIFactory::tagProvider2);
  in.terms = lazyRead(weak, &DIFactory::termProvider2);
  // The country table lives as long as the program.
  in.legacyCountries = std::shared_ptr<const LegacyCountryProvider>(&legacyCountryProvider, [](const auto*) {});
  in.countryProvider = countryProvider;
  in.featureFlags = featureFlagProvider;
  // lock() holds the factory for the length of the call, so it can't be destroyed while it builds
  // the picker. Once the factory is gone the result is null.
  in.countryPicker = [weak](const CountrySelectionConfig& config) -> std::shared_ptr<CountrySelectionViewController> {
    auto f = weak.lock();
    return f ? f->makeCountrySelectionViewController(config) : nullptr;
  };
  in.fileCacher = fileCacher;
  in.makeUrlPathEncoder = lazyRead(weak, &DIFactory::makeUrlPathEncoder);
  in.makeImageDropInteraction = lazyRead(weak, &DIFactory::makeImageDropInteraction);
  return in;
}

// ---- the wizards' steps and the name screen

WizardStepInputs DIFactory::wizardStepInputs() const {
  // The callbacks in these inputs hold the factory by raw pointer, unlike the settings screens'
  // weak one, so they must not be called after its life ends.
  WizardStepInputs in;
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  // The factory outlives its wiring: the orders' wiring is asked through it.
  in.makeTranslationFeasibility = [this] { return orders().makeGengoTranslationFeasibility(); };
  in.makeDummyProvider = [this] { return makeDummyProvider(); };
  return in;
}

// The inputs are gathered inside the maker, so wizardStepInputs() reads the account when the
// wiring is made, and its members have to be set by then. Callers get a reference and no
// ownership.
const WizardStepWiring& DIFactory::wizardSteps() const {
  return *wizardSteps_.get([this] { return std::make_shared<WizardStepWiring>(wizardStepInputs()); });
}

WizardStepWiring::WizardStepWiring(WizardStepInputs inputs) : in_(std::move(inputs)) {}

std::shared_ptr<NameEntityAdapter> WizardStepWiring::makeNameEntityAdapter() const {
  return std::make_shared<NameEntityAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                             in_.listSettings, in_.entityIdGenerator);
}

// The controller gets a new adapter of its own, so two name screens share none.
std::shared_ptr<NameEntityViewController> WizardStepWiring::makeNameEntityViewController() const {
  return std::make_shared<NameEntityViewController>(makeNameEntityAdapter(), in_.genericScheduler);
}

// Both makers are called here, once per adapter, so the adapter receives their results and not the
// callbacks that hold the factory's raw pointer.
std::shared_ptr<ProjectLangsAdapter> WizardStepWiring::makeProjectLangsAdapter() const {
  return std::make_shared<ProjectLangsAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listSettings,
                                               in_.listPermissions, in_.makeTranslationFeasibility(),
                                               in_.makeDummyProvider());
}

std::shared_ptr<ProjectLangsViewController> WizardStepWiring::makeProjectLangsViewController() const {
  return std::make_shared<ProjectLangsViewController>(in_.genericScheduler, makeProjectLangsAdapter());
}

// File formats need no account services: the scheduler is the adapter's only input, and the screen
// runs on the same one.
std::shared_ptr<FileFormatsViewController> WizardStepWiring::makeFileFormatsViewController() const {
  return std::make_shared<FileFormatsViewController>(in_.genericScheduler,
                                                     std::make_shared<FileFormatsAdapter>(in_.genericScheduler));
}

}  // namespace tavrine
