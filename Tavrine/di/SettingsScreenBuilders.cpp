// The factory's settings screens. Every call builds a new list screen and adapter;
// each editor the list opens gets a new form adapter.

#include "Tavrine/di/SettingsScreenBuilders.h"

#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/wizard/NameEntityViewController.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/settings/TranslationSettingsScreens.h"
#include "Tavrine/projects/PrebuiltPlatform.h"
#include "Tavrine/settings/ProjectSettingsScreens.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/wizard/FileFormatsViewController.h"
#include "Tavrine/wizard/ProjectLangsViewController.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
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

std::shared_ptr<CreatePlatformAdapter> makeCreatePlatformAdapter(DIFactory& f) {
  auto codec = std::make_shared<platform::images::ImageCodecImpl>();
  CreatePlatformAdapter::Services s;
  s.urlToUiImageConverter =
      std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
  s.imageDropInteraction = f.makeImageDropInteraction(std::make_shared<PdfToUIImageConverterImpl>(codec),
                                                      std::make_shared<ImageFileTypeIdentifierImpl>());
  s.urlPathEncoder = f.makeUrlPathEncoder();
  s.fileCacher = f.fileCacher;
  s.prebuiltPlatformProvider = std::make_shared<PrebuiltPlatformProviderImpl>(
      s.urlPathEncoder, f.fileCacher, [](std::string_view icon) -> std::shared_ptr<const platform::images::RgbaImage> {
        const QImage image = kitImage(std::string(icon), 64).toImage();
        if (image.isNull()) return nullptr;
        return std::make_shared<const platform::images::RgbaImage>(rgbaImageOf(image));
      });
  s.defaultIcon = [] { return kitImage("icon_platform_any", 64).toImage(); };
  return std::make_shared<CreatePlatformAdapter>(f.genericScheduler, f.networkScheduler, f.account.permissionResolver,
                                                 f.account.userSettingsProvider, f.account.entityIdGenerator, s);
}

}  // namespace

std::shared_ptr<SettingsListViewController> makeSettingsListScreen(const std::shared_ptr<DIFactory>& factory,
                                                                   EntityType type) {
  if (!factory) return nullptr;
  std::weak_ptr<DIFactory> weak = factory;
  auto& f = *factory;
  switch (type) {
    case EntityType::platform: {
      auto list = std::make_shared<ManagePlatformsAdapter>(f.genericScheduler, f.networkScheduler, f.platformProvider2(),
                                                           f.account.userSettingsProvider, f.account.permissionResolver);
      return makeManagePlatformsScreen(f.genericScheduler, list, [weak] {
        auto f = weak.lock();
        return f ? makeCreatePlatformAdapter(*f) : nullptr;
      });
    }
    case EntityType::feature: {
      FeatureCountryPickers countryPicker(
          [weak](const CountrySelectionConfig& config) -> std::shared_ptr<CountrySelectionViewController> {
            auto f = weak.lock();
            return f ? f->makeCountrySelectionViewController(config) : nullptr;
          });
      if (f.featureFlagProvider) countryPicker.useModulePicker = f.featureFlagProvider->observeBool(FeatureFlag::useTerralogue);
      countryPicker.moduleProvider = f.countryProvider;
      auto list = std::make_shared<ManageFeaturesAdapter>(f.genericScheduler, f.networkScheduler, f.makeFeatureProvider2(),
                                                          f.account.userSettingsProvider, f.account.permissionResolver);
      return makeManageFeaturesScreen(
          f.genericScheduler, list,
          [weak]() -> std::shared_ptr<CreateFeatureAdapter> {
            auto f = weak.lock();
            if (!f) return nullptr;
            return std::make_shared<CreateFeatureAdapter>(f->genericScheduler, f->networkScheduler,
                                                          f->account.permissionResolver, f->account.userSettingsProvider,
                                                          f->account.entityIdGenerator, f->legacyCountryProvider);
          },
          countryPicker);
    }
    case EntityType::translationStatus: {
      auto list = std::make_shared<ManageStatusAdapter>(f.genericScheduler, f.networkScheduler, f.statusProvider2(),
                                                        f.account.userSettingsProvider, f.account.permissionResolver);
      return makeManageStatusScreen(f.genericScheduler, list, [weak]() -> std::shared_ptr<CreateStatusAdapter> {
        auto f = weak.lock();
        if (!f) return nullptr;
        return std::make_shared<CreateStatusAdapter>(f->genericScheduler, f->networkScheduler,
                                                     f->account.permissionResolver, f->account.userSettingsProvider,
                                                     f->account.entityIdGenerator);
      });
    }
    case EntityType::tag: {
      auto list = std::make_shared<ManageTagsAdapter>(f.genericScheduler, f.networkScheduler, f.tagProvider2(),
                                                      f.account.userSettingsProvider, f.account.permissionResolver);
      return makeManageTagsScreen(f.genericScheduler, list, [weak]() -> std::shared_ptr<CreateTagAdapter> {
        auto f = weak.lock();
        if (!f) return nullptr;
        return std::make_shared<CreateTagAdapter>(f->genericScheduler, f->networkScheduler, f->account.permissionResolver,
                                                  f->account.userSettingsProvider, f->account.entityIdGenerator);
      });
    }
    case EntityType::term: {
      auto list = std::make_shared<ManageTermsAdapter>(f.genericScheduler, f.networkScheduler, f.termProvider2(),
                                                       f.account.userSettingsProvider, f.account.permissionResolver);
      return makeManageTermsScreen(f.genericScheduler, list, [weak]() -> std::shared_ptr<CreateTermAdapter> {
        auto f = weak.lock();
        if (!f) return nullptr;
        return std::make_shared<CreateTermAdapter>(f->genericScheduler, f->networkScheduler,
                                                   f->account.permissionResolver, f->account.userSettingsProvider,
                                                   f->account.entityIdGenerator);
      });
    }
    default: return nullptr;
  }
}

void addSettingsScreens(const std::shared_ptr<DIFactory>& factory, SettingsScreenFactories& screens) {
  std::weak_ptr<DIFactory> weak = factory;
  auto list = [weak](EntityType type) {
    return [weak, type]() -> std::shared_ptr<BaseViewController> { return makeSettingsListScreen(weak.lock(), type); };
  };
  screens[FrequentAction::managePlatforms] = list(EntityType::platform);
  screens[FrequentAction::manageFeatures] = list(EntityType::feature);
  screens[FrequentAction::manageStatuses] = list(EntityType::translationStatus);
  screens[FrequentAction::manageTags] = list(EntityType::tag);
  screens[FrequentAction::manageTerms] = list(EntityType::term);
}

// ---- the wizards' steps and the name screen

WizardStepInputs DIFactory::wizardStepInputs() const {
  WizardStepInputs in;
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  // The factory outlives its wiring: the orders' wiring is asked through it.
  in.makeTranslationFeasibility = [this] { return orders().makeGengoTranslationFeasibility(); };
  return in;
}

const WizardStepWiring& DIFactory::wizardSteps() const {
  return *wizardSteps_.get([this] { return std::make_shared<WizardStepWiring>(wizardStepInputs()); });
}

WizardStepWiring::WizardStepWiring(WizardStepInputs inputs) : in_(std::move(inputs)) {}

std::shared_ptr<NameEntityAdapter> WizardStepWiring::makeNameEntityAdapter() const {
  return std::make_shared<NameEntityAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                             in_.listSettings, in_.entityIdGenerator);
}

std::shared_ptr<NameEntityViewController> WizardStepWiring::makeNameEntityViewController() const {
  return std::make_shared<NameEntityViewController>(makeNameEntityAdapter(), in_.genericScheduler);
}

std::shared_ptr<ProjectLangsAdapter> WizardStepWiring::makeProjectLangsAdapter() const {
  return std::make_shared<ProjectLangsAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listSettings,
                                               in_.listPermissions, in_.makeTranslationFeasibility());
}

std::shared_ptr<ProjectLangsViewController> WizardStepWiring::makeProjectLangsViewController() const {
  return std::make_shared<ProjectLangsViewController>(in_.genericScheduler, makeProjectLangsAdapter());
}

std::shared_ptr<FileFormatsViewController> WizardStepWiring::makeFileFormatsViewController() const {
  return std::make_shared<FileFormatsViewController>(in_.genericScheduler,
                                                     std::make_shared<FileFormatsAdapter>(in_.genericScheduler));
}

}  // namespace tavrine
