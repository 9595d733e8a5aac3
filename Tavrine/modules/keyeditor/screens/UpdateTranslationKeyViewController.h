#pragma once
// The form screen of one translation key, embedded by the key editor's
// container for its basics, tags and advanced pages. A thin renderer of its
// UpdateTranslationKeyAdapter: one collection view of the adapter's sections,
// and the adapter's requests turned into pickers, popovers, alerts and
// reports to the container. GUI thread only.

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Tavrine/modules/keyeditor/screens/ReportAnchor.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "Tavrine/ui_kit/BaseViewController.h"

namespace platform::ui {
class CollectionView;
}

namespace tavrine {

class StatusListViewController;

class UpdateTranslationKeyViewController : public BaseViewController {
  Q_OBJECT
 public:
  // A picker of the project's records of one kind, made ready to show: the
  // records already linked to the key are left out of it, and `chosen` gets
  // the records picked on Done.
  using PickerFactory = std::function<std::shared_ptr<BaseViewController>(
      const std::set<std::string>& alreadyLinked, std::function<void(const EntityPayload&)> chosen)>;
  // The status list for a value, shown next to `sourceView`.
  using StatusListFactory = std::function<std::shared_ptr<BaseViewController>()>;

  UpdateTranslationKeyViewController(platform::rx::SchedulerPtr genericScheduler,
                                     std::shared_ptr<UpdateTranslationKeyAdapter> adapter);
  ~UpdateTranslationKeyViewController() override;

  const std::shared_ptr<UpdateTranslationKeyAdapter> updateKeyAdapter;
  QPointer<platform::ui::CollectionView> mainView;
  // The view of the cells' last report: the status list, a term's description
  // and a tooltip show there.
  const std::shared_ptr<ReportAnchor> reportAnchor = std::make_shared<ReportAnchor>();
  PickerFactory managePlatformVCFactory, manageTagsVCFactory, manageFeaturesVCFactory, manageMilestonesVCFactory;
  StatusListFactory statusListVCFactory;

  // Set by the container.
  std::function<void(const EntityPayload&)> entityModificationObserver;
  std::function<void(bool)> enableCloneButtonObserver;
  std::function<void(const TaskJobViewModel&)> jobCompletedObserver;
  const platform::rx::PublishSubject<bool> willUserChangeContext;
  const platform::rx::PublishSubject<KeyAndScreenshotCount> keyAndScreenshotCountSubject;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didCollapseSplitView() override;
  void didExpandSplitView() override;

  void presentStatusSelection(const TranslationValueViewModel& value, QWidget* sourceView);
  // The picker of the tags, platforms, features or milestone asked for by an add row.
  void presentEntityPicker(EntityType type);
  // The picker shown now, if any.
  std::weak_ptr<BaseViewController> entityPicker;
  // The value status picker while it is shown.
  std::weak_ptr<StatusListViewController> statusPicker;
  // Asks for files to open; the default is the native file dialog.
  std::function<QStringList()> chooseFiles;
  void browseForFiles(const std::string& localeId);
  void exportFile(const std::string& path);
  void openStoredFile(const LocalizableContentViewModel& content);
  void presentFreeFormText(const std::string& text, QWidget* view, ViewRect rect);
  void appWillGoToBackground();

 protected:
  void loadView() override;

 private:
  void configureCollectionView();
  void refreshValueText(platform::ui::IndexPath path, const TranslationValueViewModel& value);
  void applyTranslationNotificationUpdate(const TranslationNotificationUpdatePath& update);
  void applyCellSelection(const CellSelection& selection);
  void confirmKeyDeletion(const EntityPayload& payload);
  void updateScreenshotFlag(const KeyAndScreenshotCount& count);
  void onGeneric(std::function<void(UpdateTranslationKeyAdapter&)> work);
  bool dismissed_ = false;
};

}  // namespace tavrine
