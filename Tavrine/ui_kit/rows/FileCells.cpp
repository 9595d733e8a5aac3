/*
 * Lets the user drag a generated file out of a form or browse for one. Each cell builds its
 * widgets in buildLayout, is filled by configure and reports its button to a weakly held delegate,
 * so a click after the delegate has gone does nothing. The drag runs through an event filter on
 * the file icon, which turns a press and a long enough move into a QDrag carrying the
 * interaction's data.
 */
#include "Tavrine/ui_kit/rows/FileCells.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/rows/RowParts.h"

namespace tavrine {

void DragFileCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(10), scaledPoints(15), scaledPoints(10));
  column->setSpacing(scaledPoints(8));
  auto* top = new QHBoxLayout;
  titleLabel = new TavrineLabel(this);
  browseFile = new QPushButton(this);
  top->addWidget(titleLabel, 1);
  top->addWidget(browseFile);
  draggableFiles = new QLabel(this);
  draggableFiles->setAlignment(Qt::AlignCenter);
  // The desktop's own file icon: the generated file has no picture of its own.
  draggableFiles->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(scaledPoints(64)));
  draggableFiles->setCursor(Qt::OpenHandCursor);
  dragAndDropNotice = new TavrineLabel(this);
  dragAndDropNotice->setWordWrap(true);
  dragAndDropNotice->setAlignment(Qt::AlignCenter);
  dragAndDropNotice->setForegroundRole(QPalette::PlaceholderText);
  column->addLayout(top);
  column->addWidget(draggableFiles);
  column->addWidget(dragAndDropNotice);
  connect(browseFile, &QPushButton::clicked, this, [this] { didRequestToBrowse(); });
  drawsSelection = false;
}

// Clears the cell first, so that a model without an interaction doesn't inherit the previous
// model's filter and drag data.
void DragFileCell::configure(const DraggableFileViewModel& model, const std::string& browseTitle,
                             std::weak_ptr<DraggableFileDelegate> d) {
  prepareForReuse();
  delegate = std::move(d);
  titleLabel->setText(qs(model.title));
  dragAndDropNotice->setText(qs(model.dragAndDropNotice));
  browseFile->setText(qs(browseTitle));
  interaction_ = model.fileDragInteraction;
  // Without an interaction the icon is a plain picture: no filter watches it, so no drag can
  // start.
  if (interaction_) draggableFiles->installEventFilter(this);
}

void DragFileCell::prepareForReuse() {
  titleLabel->clear();
  browseFile->setText(QString());
  dragAndDropNotice->clear();
  draggableFiles->removeEventFilter(this);
  interaction_.reset();
}

void DragFileCell::didRequestToBrowse() {
  if (auto d = delegate.lock()) d->didRequestToBrowse();
}

// Press and short moves are passed on to the label; a move that reaches the drag distance is
// consumed. The distance is measured as |dx| + |dy|: with a limit of 10, moving from (5, 5) to (9,
// 8) gives 7 and waits, while (12, 9) gives 11 and starts the drag.
bool DragFileCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched != draggableFiles || !interaction_) return BaseCollectionViewCell::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
  } else if (event->type() == QEvent::MouseMove) {
    auto* move = static_cast<QMouseEvent*>(event);
    if (!(move->buttons() & Qt::LeftButton) ||
        (move->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
      return false;
    // With no data to offer, no drag starts, though the move is still consumed.
    if (QMimeData* data = interaction_->mimeDataForDrag()) {
      auto* drag = new QDrag(draggableFiles);
      // The drag owns the data from here on, so each drag needs a newly made QMimeData.
      drag->setMimeData(data);
      drag->setPixmap(draggableFiles->pixmap().scaled(scaledPoints(32), scaledPoints(32), Qt::KeepAspectRatio));
      // Blocks until the drop or the cancel, while events keep being handled. Only copying is
      // offered, so the target can't ask for the source to be removed.
      drag->exec(Qt::CopyAction);
    }
    return true;
  }
  return false;
}

void SelectFileCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  fileTypeIndicator = new QLabel(this);
  fileNameLabel = new TavrineLabel(this);
  browseFilesButton = new QPushButton(this);
  row->addWidget(fileTypeIndicator);
  row->addWidget(fileNameLabel, 1);
  row->addWidget(browseFilesButton);
  connect(browseFilesButton, &QPushButton::clicked, this, [this] { didTapSelectIconButton(); });
  drawsSelection = false;
}

void SelectFileCCell::configure(const std::string& browseTitle, const std::string& fileName,
                                const std::string& fileTypeIconName, std::weak_ptr<EntityImageReceivingDelegate> d) {
  browseFilesButton->setText(qs(browseTitle));
  fileNameLabel->setText(qs(fileName));
  // An empty name asks for no picture, so no asset is looked up for it.
  if (!fileTypeIconName.empty()) fileTypeIndicator->setPixmap(assetImage(fileTypeIconName, scaledPoints(24)));
  delegate = std::move(d);
}

void SelectFileCCell::didTapSelectIconButton() {
  if (auto d = delegate.lock()) d->didRequestToBrowseImage();
}

}  // namespace tavrine
