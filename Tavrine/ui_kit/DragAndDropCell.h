#pragma once
// The cell with a dashed drop area, a description, a drop-status icon and an optional
// browse button; it forwards dropped images, dropped files and browse requests.
// Images are rendered off the GUI thread by the image drop.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/DragAndDropModels.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/DropInteraction.h"

class QPushButton;

namespace tavrine {

class DragAndDropCell : public BaseCollectionViewCell, public DropFileInteractionDelegate {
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
  // Dropped images go through the image drop; files through the platform's drop.
  ImageDropInteraction* imageDropInteraction() const { return imageDrop_.get(); }
  void dropSessionDidEnter() override;
  void dropSessionDidExit() override;
  void dropSessionDidEnd() override;
  void didDropImage(const QImage& image, const std::optional<std::string>& suggestedName) override;

 private:
  void configureCommon(const DragAndDropViewModel& model);
  platform::ui::DropInteraction* drop_ = nullptr;
  std::unique_ptr<ImageDropInteraction> imageDrop_;
};

}  // namespace tavrine
