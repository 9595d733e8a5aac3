/*
 * Turns the key being shown into a stream of its screenshots, and each list from that stream into
 * a snapshot. load() takes the user and project once and then queries the store anew for each key
 * id; applyScreenshots() stores the result under the mutex, and reloadData() builds all sections
 * from that stored state. Adding and deleting go to the store and leave the stored list alone: a
 * change shows up when the store's stream delivers the next list. Progress and errors go out
 * through relays.
 */
#include "Tavrine/screenshots/adapters/KeyScreenshotsAdapter.h"

#include <fstream>
#include <iterator>

#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/DragAndDropModels.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

ProviderScreenshotStore::ProviderScreenshotStore(std::shared_ptr<ScreenshotProvider2> provider,
                                                 rx::SchedulerPtr networkScheduler)
    : provider_(std::move(provider)), networkScheduler_(std::move(networkScheduler)) {}

rx::Observable<std::vector<ScreenshotViewModel>> ProviderScreenshotStore::screenshots(const std::string& projectId,
                                                                                     const std::string& keyId) {
  DbQueryParams params;
  params.projectId = projectId;
  params.keyId = keyId;
  // A list equal to the one before it is dropped, so it causes no new snapshot.
  return provider_->entityStream(params).distinctUntilChanged();
}

rx::Single<ScreenshotViewModel> ProviderScreenshotStore::uploadImageAndSave(const ScreenshotViewModel& screenshot) {
  return provider_->uploadImageAndSave(screenshot, networkScheduler_, provider_->collectionReference(screenshot));
}

rx::Single<ScreenshotViewModel> ProviderScreenshotStore::deleteScreenshot(const ScreenshotViewModel& screenshot,
                                                                         const std::string& userId) {
  return provider_->deleteScreenshot(screenshot, userId);
}

// The image in memory wins, so a screenshot added in this session can be shown without reading its
// file. Without one, a missing or empty path and a file that can't be opened give no image.
std::optional<platform::images::RgbaImage> screenshotImage(const ScreenshotViewModel& screenshot) {
  if (screenshot.screenshotForCurrentSession) return *screenshot.screenshotForCurrentSession;
  if (!screenshot.fullLocalUrl || screenshot.fullLocalUrl->empty()) return std::nullopt;
  std::ifstream in(*screenshot.fullLocalUrl, std::ios::binary);
  if (!in) return std::nullopt;
  // Binary mode and stream buffer iterators take every byte as it is; formatted reading would skip
  // whitespace bytes and damage the image.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Built on the first call and shared by later ones; the language makes that first construction
  // thread-safe.
  static const platform::images::ImageCodecImpl codec;
  return codec.decode(bytes);
}

KeyScreenshotsAdapter::KeyScreenshotsAdapter(Dependencies dependencies) : services(std::move(dependencies)) {
  // With this workflow resolveKeyInteractionStatus() ends at notAllowed, which means no add card
  // and no drop area. For an editable page workflow_ must be createEntity before load() resolves
  // the status.
  workflow_ = ViewWorkflow::manageEntity;
}

std::string KeyScreenshotsAdapter::formTranslationKeyId() const {
  platform::MutexLock lock(mutex_);
  return formTranslationKeyId_;
}

// Returns a copy made under the lock, so the caller can walk the list while a newer one is being
// stored.
std::vector<ScreenshotViewModel> KeyScreenshotsAdapter::formScreenshots() const {
  platform::MutexLock lock(mutex_);
  return formScreenshots_;
}

UserInteractionStatus KeyScreenshotsAdapter::keyInteractionStatus() const {
  platform::MutexLock lock(mutex_);
  return keyInteractionStatus_;
}

void KeyScreenshotsAdapter::load() {
  // The subscriptions live in the adapter's own disposeBag, so a strong pointer in a handler would
  // be a cycle that keeps the adapter alive. weak_from_this() needs the adapter to be owned by a
  // shared_ptr; otherwise it is empty and the handlers do nothing.
  std::weak_ptr<KeyScreenshotsAdapter> weak = weak_from_this();
  auto network = services.networkScheduler;
  auto generic = services.genericScheduler;
  auto store = services.screenshotProvider;
  // The subject replays its latest id, so a key chosen before load(), or before the user and
  // project arrive, is still picked up.
  auto keyIds = replayableLastSelectedKeyId.asObservable();
  // Waits until both a user and a project are there, then take(1) fixes that pair. A later change
  // of project is not followed by this subscription.
  rx::combineLatest(services.userSettingsProvider->signedInUser(), services.userSettingsProvider->selectedProject())
      .observeOn(network)
      .take(1)
      .flatMapLatest([weak, keyIds, network, store](const std::tuple<UserViewModel, ProjectViewModel>& pair) {
        auto self = weak.lock();
        if (!self) return rx::Observable<KeyAndScreenshots>::empty();
        const auto& [user, project] = pair;
        {
          platform::MutexLock lock(self->mutex_);
          self->signedInUser_ = user;
          self->projectSettings_ = project;
        }
        // Stands outside the block above because it takes the same mutex, and before the key
        // stream so that the first snapshot is built with the resolved status.
        self->resolveKeyInteractionStatus(project);
        const std::string projectId = project.id;
        // A new key id drops the stream of the one before it. If B is chosen while A's list is
        // still loading, A's late list is not delivered over B's.
        return keyIds.observeOn(network).flatMapLatest([weak, store, projectId, network](const std::string& keyId) {
          return store->screenshots(projectId, keyId)
              .observeOn(network)
              .compactMap([weak, keyId](const std::vector<ScreenshotViewModel>& list) -> std::optional<KeyAndScreenshots> {
                auto self = weak.lock();
                if (!self) return std::nullopt;
                platform::MutexLock lock(self->mutex_);
                // Reading and clearing the flag under one lock marks a single delivery as initial.
                // The first list carries true and is shown without animation; later ones carry
                // false and animate, also when the key changes.
                KeyAndScreenshots delivery{keyId, list, self->isInitialLoad_};
                self->isInitialLoad_ = false;
                return delivery;
              });
        });
      })
      .observeOn(generic)
      .subscribe([weak](const KeyAndScreenshots& list) {
        if (auto self = weak.lock()) self->applyScreenshots(list);
      })
      .disposed(disposeBag);
  // A PublishRelay keeps nothing for later subscribers, so an image sent before load() is lost.
  addScreenshotAsImageRelay.asObservable()
      .observeOn(network)
      .subscribe([weak](const platform::images::RgbaImage& image) {
        if (auto self = weak.lock()) self->addScreenshot(image);
      })
      .disposed(disposeBag);
  addScreenshotFromUrlRelay.asObservable()
      .observeOn(network)
      .subscribe([weak](const std::pair<std::filesystem::path, ImportableImageUti>& picked) {
        if (auto self = weak.lock()) self->addScreenshotFromUrl(picked.first, picked.second);
      })
      .disposed(disposeBag);
}

// The bag also holds running uploads and deletions started here, so their outcome is no longer
// reported after this.
void KeyScreenshotsAdapter::tearDown() { disposeBag = rx::DisposeBag(); }

void KeyScreenshotsAdapter::resolveKeyInteractionStatus(const ProjectViewModel& project) {
  // Stays in force for each workflow not handled below. Only createEntity consults the resolver,
  // and a missing resolver counts as no right to write.
  UserInteractionStatus status = UserInteractionStatus::notAllowed;
  if (workflow_ == ViewWorkflow::displayOnlyFilteredItems) {
    status = UserInteractionStatus::displayOnlyMode;
  } else if (workflow_ == ViewWorkflow::createEntity) {
    const bool canWrite = services.permissionResolver &&
                          services.permissionResolver->canWriteInProject(EntityType::translationKey,
                                                                         KnownLanguage::makeUnknown(), project);
    status = canWrite ? UserInteractionStatus::interactionEnabled : UserInteractionStatus::insufficientPermissions;
  }
  // Locked for the assignment alone, so the resolver is not called with the mutex held.
  platform::MutexLock lock(mutex_);
  keyInteractionStatus_ = status;
}

void KeyScreenshotsAdapter::applyScreenshots(const KeyAndScreenshots& list) {
  {
    platform::MutexLock lock(mutex_);
    formTranslationKeyId_ = list.keyId;
    formScreenshots_ = list.screenshots;
  }
  // Both calls come after the lock is released: reloadData() reads the state through getters that
  // take the same mutex, and a subscriber of the relay may do so too.
  numberOfScreenshotsRelay.accept({list.keyId, static_cast<std::int64_t>(list.screenshots.size())});
  reloadData(!list.isInitialLoad);
}

// For the screenshots section, two screenshots on an editable page give three items: two tiles and
// the add-another card. With no screenshots the larger create card stands alone. On a page that
// isn't editable there are tiles or nothing.
std::vector<ui::AnyHashable> KeyScreenshotsAdapter::items(KeyScreenshotsSection section) const {
  std::vector<ui::AnyHashable> out;
  const bool editable = keyInteractionStatus() == UserInteractionStatus::interactionEnabled;
  switch (section) {
    case KeyScreenshotsSection::screenshotsTitle: {
      HeaderWithTitleViewModel header;
      header.titleText = localized("title_screenshots");
      header.infoButtonText = localized("screenshots_footnote");
      header.referencingSection = -1;
      out.emplace_back(header);
      break;
    }
    case KeyScreenshotsSection::screenshots: {
      // One copy serves both the tiles and the empty check, so the card fits the tiles even if a
      // new list is stored meanwhile.
      const auto list = formScreenshots();
      for (const auto& s : list) out.emplace_back(s);
      if (!editable) break;
      if (!list.empty()) {
        out.emplace_back(AddAnotherViewModel::forEntity(EntityType::screenshot));
      } else {
        CreateNewViewModel card;
        card.addNewEntityTitle = localized("add_screenshots");
        card.addNewEntityIconName = "icon_add_another";
        card.entityType = EntityType::screenshot;
        out.emplace_back(card);
      }
      break;
    }
    case KeyScreenshotsSection::dragAndDropArea:
      if (editable) {
        auto area = DragAndDropViewModel::make(localized("drag_area_for_screenshot_description"), false);
        out.emplace_back(area);
      }
      break;
  }
  return out;
}

// Both kinds of add card share one cell. An item of any kind not tested here gets the header cell,
// so a new item type needs its own line above the last return.
std::string KeyScreenshotsAdapter::reuseIdentifier(ui::IndexPath, const ui::AnyHashable& drawn) {
  if (drawn.is<ScreenshotViewModel>()) return "ScreenshotCell";
  if (drawn.is<AddAnotherViewModel>() || drawn.is<CreateNewViewModel>()) return "MiniAddAnotherCell";
  if (drawn.is<DragAndDropViewModel>()) return "DragAndDropCell";
  return "HeaderCCell";
}

void KeyScreenshotsAdapter::reloadData(bool animate) {
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  // All three sections are appended even when they have no items, so screenshots stays at section
  // index 1 whether or not the drop area has content. A section has to be appended before its
  // items can name it.
  for (auto section : {KeyScreenshotsSection::screenshotsTitle, KeyScreenshotsSection::screenshots,
                       KeyScreenshotsSection::dragAndDropArea}) {
    snapshot->appendSections({ui::AnyHashable(static_cast<int>(section))});
    snapshot->appendItems(items(section), ui::AnyHashable(static_cast<int>(section)));
  }
  snapshotRelay.accept({snapshot, animate});
}

void KeyScreenshotsAdapter::didRequestToAddAnother(EntityType type) {
  // Requests for other entity types are dropped.
  if (type == EntityType::screenshot) addAnotherEntityRelay.accept(type);
}

void KeyScreenshotsAdapter::didRequestToRemove(const ScreenshotViewModel& screenshot) {
  // Asks for confirmation and deletes nothing; the store is called from deleteScreenshot().
  deleteScreenshotAlert.accept(screenshot);
}

void KeyScreenshotsAdapter::didSelectScreenshot(const ScreenshotViewModel& screenshot,
                                                std::shared_ptr<const void> referencingView) {
  // May read and decode a file on the calling thread. If that gives no image or an empty one, an
  // error goes out and the current selection stays as it is.
  auto image = screenshotImage(screenshot);
  if (!image || image->isEmpty()) {
    errorAlerts.accept(std::make_exception_ptr(TavrineError::couldNotRetrieveScreenshot()));
    return;
  }
  ActiveScreenshotInfo info;
  info.id = formTranslationKeyId();
  info.referencingView = std::move(referencingView);
  // The pixels are moved into the shared image, not copied; `image` must not be used afterwards.
  info.screenshotImage = std::make_shared<const platform::images::RgbaImage>(std::move(*image));
  screenshotSelection.accept(info);
}

void KeyScreenshotsAdapter::didTapInfoButton(const HeaderWithTitleViewModel& header) {
  // A header without info text has nothing to show, so the tap is ignored.
  if (header.infoButtonText) infoAlert.accept(InfoAlert{header.titleText, *header.infoButtonText, std::nullopt});
}

void KeyScreenshotsAdapter::addScreenshotFromUrl(const std::filesystem::path& file, ImportableImageUti kind) {
  // A missing converter is treated like a failed conversion: the user gets the parsing error.
  auto image = services.urlToUiImageConverter ? services.urlToUiImageConverter->convert(file, kind) : std::nullopt;
  if (!image || image->isEmpty()) {
    errorAlerts.accept(std::make_exception_ptr(TavrineError::imageParsingError()));
    return;
  }
  addScreenshot(*image);
}

void KeyScreenshotsAdapter::addScreenshot(const platform::images::RgbaImage& image) {
  // The three values are copied under one lock, so they belong together. The lock is gone before
  // ids are made and the upload starts, and a key change from then on doesn't redirect this image.
  std::string keyId, userId;
  ProjectViewModel project = ProjectViewModel::makeEmpty();
  {
    platform::MutexLock lock(mutex_);
    keyId = formTranslationKeyId_;
    project = projectSettings_;
    userId = signedInUser_.id;
  }
  // A page with no key shown yet has nowhere to put the image.
  if (keyId.empty() || project.id.empty()) return;
  // Follows the early return above, which would otherwise leave a loading message that nothing
  // hides.
  loadingRelay.accept(LoadingMessage::loading);
  const auto now = services.clock ? services.clock() : platform::docdb::Timestamp::now();
  ScreenshotViewModel screenshot;
  // Comes before the path, which is built from the project, key and screenshot ids.
  screenshot.id = services.entityIdGenerator->newDocumentId();
  screenshot.projectId = project.id;
  screenshot.keyId = keyId;
  screenshot.relativePath = services.urlPathEncoder->screenshotPath(project.id, keyId, screenshot.id);
  // Without a cacher, or when it gives no path, fullLocalUrl stays unset and screenshotImage() has
  // just the image held in memory to go by.
  if (const auto local = services.fileCacher ? services.fileCacher->constructLocalUrl(screenshot.relativePath) : std::nullopt)
    screenshot.fullLocalUrl = local->string();
  screenshot.screenshotForCurrentSession = std::make_shared<const platform::images::RgbaImage>(image);
  screenshot.creationDate = now;
  screenshot.createdBy = userId;
  screenshot.modifiedDate = now;
  screenshot.modifiedBy = userId;
  // The upload starts on the network scheduler and its outcome is handled on the generic one.
  hideLoadingWhenDone(services.screenshotProvider->uploadImageAndSave(screenshot)
                          .subscribeOn(services.networkScheduler)
                          .observeOn(services.genericScheduler));
}

void KeyScreenshotsAdapter::deleteScreenshot(const ScreenshotViewModel& screenshot) {
  std::string userId;
  {
    platform::MutexLock lock(mutex_);
    userId = signedInUser_.id;
  }
  loadingRelay.accept(LoadingMessage::loading);
  // Only the outcome is moved to the network scheduler; the store is called on the caller's
  // thread.
  hideLoadingWhenDone(services.screenshotProvider->deleteScreenshot(screenshot, userId).observeOn(services.networkScheduler));
}

// Each caller has just sent LoadingMessage::loading, and one of the two handlers answers it. If
// the adapter is gone or torn down by then, neither message is sent.
void KeyScreenshotsAdapter::hideLoadingWhenDone(const rx::Single<ScreenshotViewModel>& work) {
  std::weak_ptr<KeyScreenshotsAdapter> weak = weak_from_this();
  work.subscribe(
      [weak](const ScreenshotViewModel&) {
        if (auto self = weak.lock()) self->loadingRelay.accept(LoadingMessage::hideWithSuccess);
      },
      [weak](std::exception_ptr error) {
        auto self = weak.lock();
        if (!self) return;
        // The loading message is closed before the error goes out, so a subscriber sees the two in
        // that order.
        self->loadingRelay.accept(LoadingMessage::hideWithFailure);
        self->errorAlerts.accept(error);
      })
      .disposed(disposeBag);
}

}  // namespace tavrine
