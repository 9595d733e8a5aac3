#pragma once
// The logic of a key's screenshots page: it follows the key the editor shows,
// lists that key's screenshots (header, tiles, an add card and the drop area
// when the user may change the key), adds a dropped or picked image as a new
// screenshot (uploaded, then recorded), removes one after the screen's
// confirmation, and picks the image a tile opens. The host pushes key ids
// into replayableLastSelectedKeyId; only the latest counts.
// Threads: the key stream and both add paths run on the network scheduler,
// every list is stored and every snapshot built on the generic scheduler; the
// form state is guarded, so either may read it. Relays are thread-safe.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/shared/coded/ImportableImageUti.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/IndexPath.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class EntityIdGenerator;
class FileCacher;
class PermissionResolver;
class ScreenshotProvider2;
class UrlPathEncoder;
class UrlToUIImageConverter;
class UserSettingsProvider;

// What the page needs of the screenshot provider.
class KeyScreenshotStore {
 public:
  virtual ~KeyScreenshotStore() = default;
  // The key's list now and again after every change of its screenshots.
  virtual platform::rx::Observable<std::vector<ScreenshotViewModel>> screenshots(const std::string& projectId,
                                                                                 const std::string& keyId) = 0;
  virtual platform::rx::Single<ScreenshotViewModel> uploadImageAndSave(const ScreenshotViewModel& screenshot) = 0;
  virtual platform::rx::Single<ScreenshotViewModel> deleteScreenshot(const ScreenshotViewModel& screenshot,
                                                                     const std::string& userId) = 0;
};

class ProviderScreenshotStore : public KeyScreenshotStore {
 public:
  ProviderScreenshotStore(std::shared_ptr<ScreenshotProvider2> provider, platform::rx::SchedulerPtr networkScheduler);
  platform::rx::Observable<std::vector<ScreenshotViewModel>> screenshots(const std::string& projectId,
                                                                         const std::string& keyId) override;
  platform::rx::Single<ScreenshotViewModel> uploadImageAndSave(const ScreenshotViewModel& screenshot) override;
  platform::rx::Single<ScreenshotViewModel> deleteScreenshot(const ScreenshotViewModel& screenshot,
                                                             const std::string& userId) override;

 private:
  std::shared_ptr<ScreenshotProvider2> provider_;
  platform::rx::SchedulerPtr networkScheduler_;
};

enum class KeyScreenshotsSection : int { screenshotsTitle = 0, screenshots = 1, dragAndDropArea = 2 };

// The image a tile shows, or one the viewer opens: held since it was added, else read from its local file.
std::optional<platform::images::RgbaImage> screenshotImage(const ScreenshotViewModel& screenshot);

class KeyScreenshotsAdapter : public BaseNonSpecializedAdapter,
                              public std::enable_shared_from_this<KeyScreenshotsAdapter> {
 public:
  struct Dependencies {
    std::shared_ptr<KeyScreenshotStore> screenshotProvider;
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    std::shared_ptr<const UrlToUIImageConverter> urlToUiImageConverter;
    std::shared_ptr<EntityIdGenerator> entityIdGenerator;
    std::shared_ptr<const UrlPathEncoder> urlPathEncoder;
    std::shared_ptr<const UserSettingsProvider> userSettingsProvider;
    std::shared_ptr<const PermissionResolver> permissionResolver;
    std::shared_ptr<const FileCacher> fileCacher;
    std::function<platform::docdb::Timestamp()> clock;  // the current time when empty
  };
  explicit KeyScreenshotsAdapter(Dependencies dependencies);

  const Dependencies services;
  const platform::rx::PublishRelay<LoadingMessage> loadingRelay;
  const platform::rx::PublishRelay<EntityType> addAnotherEntityRelay;
  const platform::rx::PublishRelay<ScreenshotViewModel> deleteScreenshotAlert;
  const platform::rx::BehaviorRelay<std::optional<ActiveScreenshotInfo>> screenshotSelection{std::nullopt};
  const platform::rx::PublishRelay<KeyAndScreenshotCount> numberOfScreenshotsRelay;
  const platform::rx::ReplaySubject<std::string> replayableLastSelectedKeyId{1};
  // The snapshot to show and whether to animate it.
  const platform::rx::PublishRelay<std::pair<std::shared_ptr<const platform::ui::DiffableSnapshot>, bool>> snapshotRelay;
  const platform::rx::PublishRelay<platform::images::RgbaImage> addScreenshotAsImageRelay;
  const platform::rx::PublishRelay<std::pair<std::filesystem::path, ImportableImageUti>> addScreenshotFromUrlRelay;

  // Subscribes the key stream and both add paths; once, from the screen's bindings.
  void load();
  // Ends every subscription (the page goes away).
  void tearDown();

  // The cards' and cells' requests.
  void didRequestToAddAnother(EntityType type);
  void didRequestToRemove(const ScreenshotViewModel& screenshot);
  void didSelectScreenshot(const ScreenshotViewModel& screenshot, std::shared_ptr<const void> referencingView);
  void didTapInfoButton(const HeaderWithTitleViewModel& header);
  void didReceiveImage(platform::images::RgbaImage image) { addScreenshotAsImageRelay.accept(std::move(image)); }
  void deleteScreenshot(const ScreenshotViewModel& screenshot);
  // The viewer closed.
  void didDismissViewer() { screenshotSelection.accept(std::nullopt); }

  // The form state.
  std::string formTranslationKeyId() const;
  std::vector<ScreenshotViewModel> formScreenshots() const;
  UserInteractionStatus keyInteractionStatus() const;
  // The items of one section, as the snapshot holds them.
  std::vector<platform::ui::AnyHashable> items(KeyScreenshotsSection section) const;
  // The cell a drawn item is shown in, by its kind.
  static std::string reuseIdentifier(platform::ui::IndexPath path, const platform::ui::AnyHashable& drawn);

 private:
  void resolveKeyInteractionStatus(const ProjectViewModel& project);
  void applyScreenshots(const KeyAndScreenshots& list);
  void reloadData(bool animate);
  void addScreenshot(const platform::images::RgbaImage& image);
  void addScreenshotFromUrl(const std::filesystem::path& file, ImportableImageUti kind);
  // Hides the loading message with the outcome of `work`; a failure is shown too.
  void hideLoadingWhenDone(const platform::rx::Single<ScreenshotViewModel>& work);

  mutable platform::Mutex mutex_;
  std::vector<ScreenshotViewModel> formScreenshots_ GUARDED_BY(mutex_);
  std::string formTranslationKeyId_ GUARDED_BY(mutex_);
  ProjectViewModel projectSettings_ GUARDED_BY(mutex_) = ProjectViewModel::makeEmpty();
  UserViewModel signedInUser_ GUARDED_BY(mutex_) = UserViewModel::initEmpty();
  UserInteractionStatus keyInteractionStatus_ GUARDED_BY(mutex_) = UserInteractionStatus::insufficientPermissions;
  bool isInitialLoad_ GUARDED_BY(mutex_) = true;
};

}  // namespace tavrine
