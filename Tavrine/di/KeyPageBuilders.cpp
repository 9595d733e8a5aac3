// The key editor's screenshots and discussion pages, and the window a
// screenshot opens in.
#include <memory>

#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/modules/storage/FileCacher.h"
#include "Tavrine/modules/storage/UrlPathEncoder.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsAdapter.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/ui_kit/UserSettingsProviderAdapter.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {

namespace {

std::shared_ptr<UrlToUIImageConverterImpl> makeImageConverter() {
  auto codec = std::make_shared<const platform::images::ImageCodecImpl>();
  return std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
}

}  // namespace

std::shared_ptr<KeyScreenshotsAdapter> DIFactory::makeKeyScreenshotsAdapter() const {
  KeyScreenshotsAdapter::Dependencies d;
  d.screenshotProvider = std::make_shared<ProviderScreenshotStore>(screenshotProvider2(), networkScheduler);
  d.genericScheduler = genericScheduler;
  d.networkScheduler = networkScheduler;
  d.urlToUiImageConverter = makeImageConverter();
  d.entityIdGenerator = entityIdGenerator;
  d.urlPathEncoder = makeUrlPathEncoder();
  d.userSettingsProvider = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(userSettingsProvider);
  d.permissionResolver = permissionResolver;
  d.fileCacher = fileCacher;
  return std::make_shared<KeyScreenshotsAdapter>(std::move(d));
}

std::shared_ptr<KeyScreenshotsViewController> DIFactory::makeKeyScreenshotsViewController() const {
  return std::make_shared<KeyScreenshotsViewController>(genericScheduler, makeKeyScreenshotsAdapter(),
                                                        std::make_shared<ImageFileTypeIdentifierImpl>());
}

void DIFactory::registerScreenshotScene() {
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::viewScreenshot),
                             [](const UserActivity& activity) { openScreenshotWindow(activity); });
}

}  // namespace tavrine
