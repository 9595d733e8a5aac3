#pragma once
// Cells around files: the area a generated file is dragged out of (title,
// browse button, drag handle, notice) with its view model, and the row that
// offers a browse button beside a file's name and type. GUI thread.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/DraggableFile.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"


namespace tavrine {

// Dragging the handle starts a drag with the interaction's data.
class DragFileCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> titleLabel;
  QPointer<QPushButton> browseFile;
  QPointer<QLabel> draggableFiles;
  QPointer<TavrineLabel> dragAndDropNotice;
  std::weak_ptr<DraggableFileDelegate> delegate;
  void buildLayout();
  void configure(const DraggableFileViewModel& model, const std::string& browseTitle,
                 std::weak_ptr<DraggableFileDelegate> delegate);
  void prepareForReuse() override;
  Q_INVOKABLE void didRequestToBrowse();
  FileDragInteraction* dragInteraction() const { return interaction_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<FileDragInteraction> interaction_;
  QPoint pressedAt_;
};

class SelectFileCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QPushButton> browseFilesButton;
  QPointer<TavrineLabel> fileNameLabel;
  QPointer<QLabel> fileTypeIndicator;
  std::weak_ptr<EntityImageReceivingDelegate> delegate;
  void buildLayout();
  void configure(const std::string& browseTitle, const std::string& fileName, const std::string& fileTypeIconName,
                 std::weak_ptr<EntityImageReceivingDelegate> delegate);
  Q_INVOKABLE void didTapSelectIconButton();
};

}  // namespace tavrine
