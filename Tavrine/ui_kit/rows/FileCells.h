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
#include "Tavrine/ui_kit/rows/EntityRows.h"

class QMimeData;

namespace tavrine {

// Supplies the file a drag takes out of a drag-out area (the data of one drag).
class FileDragInteraction {
 public:
  virtual ~FileDragInteraction() = default;
  virtual QMimeData* mimeDataForDrag() = 0;
};

struct DraggableFileViewModel {
  std::string title;
  std::string dragAndDropNotice;
  std::shared_ptr<FileDragInteraction> fileDragInteraction;
  // The same texts over another drag object are another item.
  bool operator==(const DraggableFileViewModel&) const = default;
};

class DraggableFileDelegate {
 public:
  virtual ~DraggableFileDelegate() = default;
  virtual void didRequestToBrowse() = 0;
};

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

template <>
struct std::hash<tavrine::DraggableFileViewModel> {
  std::size_t operator()(const tavrine::DraggableFileViewModel& m) const {
    std::size_t h = std::hash<std::string>()(m.title);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(m.dragAndDropNotice));
    mix(std::hash<const void*>()(m.fileDragInteraction.get()));
    return h;
  }
};
