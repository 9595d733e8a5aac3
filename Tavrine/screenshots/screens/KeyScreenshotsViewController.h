#pragma once
// The key editor's screenshots page: the header, the key's screenshots as
// tiles, a card that picks an image file and the drop area (the last two only
// for a user who may change the key). A tile opens its screenshot in a window
// of its own; its context menu also removes it, after a confirmation. A thin
// renderer of KeyScreenshotsAdapter. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/screenshots/adapters/KeyScreenshotsAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "Tavrine/ui_kit/WaitBeforeDismiss.h"

class QLabel;

namespace tavrine {

class ImageFileTypeIdentifier;
struct UiState;

// One screenshot tile: a click opens it, the context menu inspects or removes it.
// By keys it is a row of the page's list: Return or Space opens it, Delete or the
// menu key's Remove removes it; a screen reader hears it by its place ("Screenshot 2").
class ScreenshotCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> screenshot;
  QPointer<QWidget> cardBackground;
  std::optional<ScreenshotViewModel> viewModel;
  bool canRemove = false;
  std::function<void(const ScreenshotViewModel&, ScreenshotCell*)> onView;
  std::function<void(const ScreenshotViewModel&)> onRemove;

  void buildLayout();
  // `position`: its place among the key's screenshots, from 1.
  void configure(const ScreenshotViewModel& model, bool removable, int position);
  void setPosition(int position);
  void showMenu(const QPoint& globalPos);
  Q_INVOKABLE void requestViewing();
  Q_INVOKABLE void requestRemoval();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class KeyScreenshotsViewController : public BaseViewController {
  Q_OBJECT
 public:
  KeyScreenshotsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<KeyScreenshotsAdapter> adapter,
                               std::shared_ptr<const ImageFileTypeIdentifier> imageFileTypeIdentifier);
  ~KeyScreenshotsViewController() override;

  const std::shared_ptr<KeyScreenshotsAdapter> keyScreenshotsAdapter;
  const std::shared_ptr<const ImageFileTypeIdentifier> imageFileTypeIdentifier;
  ViewPurpose viewPurpose = ViewPurpose::inspect;
  std::function<void(const KeyAndScreenshotCount&)> numberOfScreenshotsObserver;
  std::function<void(WaitBeforeDismiss)> waitBeforeDismissObserver;
  // Opens a photo's window; the scene router when empty.
  std::function<void(const UserActivity&)> openScreenshotScene;

  void presentImagePicker();
  void handlePickedDocuments(const std::vector<std::string>& paths);
  void openScreenshot(const ActiveScreenshotInfo& info);
  void confirmScreenshotDeletion(const ScreenshotViewModel& screenshot);
  void viewWillDismiss() override;
  void didCollapseSplitView() override;
  void didExpandSplitView() override;

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  class Receivers;
  void configureCollectionView();
  std::shared_ptr<Receivers> receivers_;
  bool dismissed_ = false;
};

}  // namespace tavrine
