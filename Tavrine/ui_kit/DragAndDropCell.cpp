/*
 * Builds the drop area's widgets and routes drags, drops and browse clicks to weakly held
 * delegates. buildLayout creates the widgets and the platform drop that the other methods
 * dereference, so it has to run before awakeFromNib and configure. The two configure overloads
 * switch the one area between images, taken by the image drop, and files, taken by the platform
 * drop. Delegates are locked at the moment of an event, so one that has gone is skipped.
 */
#include "Tavrine/ui_kit/DragAndDropCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {
class DashedArea : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The 1 pixel inset keeps the stroke inside the widget: a 1.5 wide pen reaches 0.75 beyond its
  // path, so on a 100 by 40 area the outline starts at 1 and its ink at 0.25. Drawn on the edge
  // itself, the outer half would be clipped.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(markLineColor(palette()), 1.5, Qt::DashLine));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }
};
}  // namespace

DragAndDropViewModel DragAndDropViewModel::make(std::string dropText, bool showBrowseButton) {
  DragAndDropViewModel m;
  m.dragAndDropAreaText = std::move(dropText);
  m.browseFilesText = platform::strings::localized("common_browse_files");
  m.shouldShowBrowseFileButton = showBrowseButton;
  return m;
}

void DragAndDropCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  dragAndDropArea = new DashedArea(this);
  auto* inner = new QVBoxLayout(dragAndDropArea);
  dropStatus = new QLabel(dragAndDropArea);
  dropStatus->setAlignment(Qt::AlignCenter);
  dragAndDropAreaDescription = new QLabel(dragAndDropArea);
  dragAndDropAreaDescription->setAlignment(Qt::AlignCenter);
  dragAndDropAreaDescription->setWordWrap(true);
  inner->addWidget(dropStatus);
  inner->addWidget(dragAndDropAreaDescription);
  horizontalLineContainer = new QWidget(dragAndDropArea);
  horizontalLineContainer->setFixedHeight(1);
  // The background role takes effect through auto-fill; without it a plain QWidget would leave the
  // line unpainted.
  horizontalLineContainer->setAutoFillBackground(true);
  horizontalLineContainer->setBackgroundRole(QPalette::Mid);
  inner->addWidget(horizontalLineContainer);
  browseFilesButtonContainer = new QWidget(dragAndDropArea);
  auto* row = new QHBoxLayout(browseFilesButtonContainer);
  browseFilesButton = new QPushButton(browseFilesButtonContainer);
  row->addStretch(1);
  row->addWidget(browseFilesButton);
  row->addStretch(1);
  inner->addWidget(browseFilesButtonContainer);
  column->addWidget(dragAndDropArea);
  connect(browseFilesButton, &QPushButton::clicked, this, [this] { didClickToBrowseForFiles(); });
  drop_ = new platform::ui::DropInteraction(dragAndDropArea);
  auto accept = [this] { dropStatus->setPixmap(assetImage("icon_drag_and_drop_accept", 28)); };
  auto clear = [this] { dropStatus->clear(); };
  drop_->dragEntered = accept;
  drop_->dragExited = clear;
  drop_->dragEnded = clear;
  // Images are left to the image drop, which configure attaches to this same area.
  drop_->acceptsImages = false;
  drop_->filesDropped = [this](const std::vector<platform::ui::DroppedFile>& files) {
    if (auto r = importFileReceivingDelegate.lock()) r->processDroppedFilesRelay().accept(files);
  };
}

// The image drop reports its drags through these three; file drags reach the same icon through the
// lambdas set in buildLayout.
void DragAndDropCell::dropSessionDidEnter() { dropStatus->setPixmap(assetImage("icon_drag_and_drop_accept", 28)); }
void DragAndDropCell::dropSessionDidExit() { dropStatus->clear(); }
void DragAndDropCell::dropSessionDidEnd() { dropStatus->clear(); }

void DragAndDropCell::didDropImage(const QImage& image, const std::optional<std::string>&) {
  if (auto r = imageFileReceivingDelegate.lock()) r->didReceiveImageFile(image);
}

void DragAndDropCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  dropStatus->clear();
}

void DragAndDropCell::configureCommon(const DragAndDropViewModel& model) {
  browseFilesButton->setText(QString::fromStdString(model.browseFilesText));
  dragAndDropAreaDescription->setText(QString::fromStdString(model.dragAndDropAreaText));
  browseFilesButtonContainer->setVisible(model.shouldShowBrowseFileButton);
  // The line goes with the button, so an area without one ends at its description.
  horizontalLineContainer->setVisible(model.shouldShowBrowseFileButton);
  viewModel = model;
}

void DragAndDropCell::configure(const DragAndDropViewModel& model, std::weak_ptr<ImageFileReceivingDelegate> r) {
  configureCommon(model);
  drop_->acceptsFiles = false;
  // Made at the first image configuration and reused after, so a cell that takes files alone
  // builds no codec.
  if (!imageDrop_) {
    auto codec = std::make_shared<const platform::images::ImageCodecImpl>();
    imageDrop_ = std::make_unique<ImageDropInteraction>(std::make_shared<const PdfToUIImageConverterImpl>(codec),
                                                        std::make_shared<const ImageFileTypeIdentifierImpl>());
  }
  // Attached on each call, since the files overload detaches it.
  imageDrop_->attach(dragAndDropArea);
  imageDrop_->setDelegate(this, this);
  imageFileReceivingDelegate = std::move(r);
}

void DragAndDropCell::configure(const DragAndDropViewModel& model, std::weak_ptr<ImportFileReceivingDelegate> r) {
  configureCommon(model);
  drop_->acceptsFiles = true;
  // Null until the cell has been configured for images.
  if (imageDrop_) imageDrop_->attach(nullptr);
  importFileReceivingDelegate = std::move(r);
}

void DragAndDropCell::didClickToBrowseForFiles() {
  if (auto r = imageFileReceivingDelegate.lock()) r->didRequestToBrowseImageFiles();
  if (auto r = importFileReceivingDelegate.lock()) r->didIndicateToBrowseForFile().accept(true);
}

}  // namespace tavrine
