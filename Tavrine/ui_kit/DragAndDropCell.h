#pragma once
// The cell with a dashed drop area, a description, a drop-status icon and an optional
// browse button; it forwards dropped images, dropped files and browse requests.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/BaseCells.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/DropInteraction.h"

class QPushButton;

namespace tavrine {

struct DragAndDropViewModel {
  std::string dragAndDropAreaText;
  std::string fileAcceptedIconName = "icon_drag_and_drop_accept";
  std::string fileRejectedIconName = "icon_rejected";
  std::string browseFilesText;
  bool shouldShowBrowseFileButton = true;
  // The browse text is the localized "common_browse_files".
  static DragAndDropViewModel make(std::string dropText, bool showBrowseButton);
};

class ImageFileReceivingDelegate {
 public:
  virtual ~ImageFileReceivingDelegate() = default;
  virtual void didRequestToBrowseForImageFile() = 0;
  virtual void didReceiveDroppedImage(const QImage& image, const std::string& suggestedName) = 0;
};

class ImportFileReceivingDelegate {
 public:
  virtual ~ImportFileReceivingDelegate() = default;
  virtual const platform::rx::PublishRelay<std::vector<platform::ui::DroppedFile>>& processDroppedFilesRelay() const = 0;
  virtual const platform::rx::PublishRelay<bool>& didIndicateToBrowseForFile() const = 0;
};

class DragAndDropCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QWidget> dragAndDropArea;
  QPointer<QLabel> dragAndDropAreaDescription;
  QPointer<QPushButton> browseFilesButton;
  QPointer<QLabel> dropStatus;
  QPointer<QWidget> horizontalLineContainer, browseFilesButtonContainer;
  std::optional<DragAndDropViewModel> viewModel;
  std::weak_ptr<ImageFileReceivingDelegate> imageFileReceivingDelegate;
  std::weak_ptr<ImportFileReceivingDelegate> importFileReceivingDelegate;

  void buildLayout();
  void awakeFromNib() override;
  void configure(const DragAndDropViewModel& model, std::weak_ptr<ImageFileReceivingDelegate> receiver);
  void configure(const DragAndDropViewModel& model, std::weak_ptr<ImportFileReceivingDelegate> receiver);
  Q_INVOKABLE void didClickToBrowseForFiles();
  platform::ui::DropInteraction* dropInteraction() const { return drop_; }

 private:
  void configureCommon(const DragAndDropViewModel& model);
  platform::ui::DropInteraction* drop_ = nullptr;
};

}  // namespace tavrine
