/*
 * Checks the view model of the drag-out cell and the behaviour of both file cells in a shown
 * window. Small fakes supply the drag data and count browse requests, so one counter covers both
 * cells.
 */
#include "Tavrine/ui_kit/rows/FileCells.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

using namespace tavrine;

namespace {

struct Zip : FileDragInteraction {
  // A new object for each call, since the drag that receives it takes ownership.
  QMimeData* mimeDataForDrag() override { return new QMimeData; }
};

// Both cells report to this one object through different interfaces, and each request adds one to
// the same count.
struct Browse : DraggableFileDelegate, EntityImageReceivingDelegate {
  int browses = 0;
  void didRequestToBrowse() override { ++browses; }
  void didRequestToBrowseImage() override { ++browses; }
  void didReceiveImage(const QImage&, const std::string&) override {}
};

// The drag object is compared by identity: two models with equal texts but separate Zip objects
// are unequal, while sharing one makes them equal in value and hash.
TEST(FileCells, DragOutModelsDifferByTheirDragObject) {
  auto zip = std::make_shared<Zip>();
  const DraggableFileViewModel a{"Receipt", "Drag it to a folder.", zip};
  EXPECT_EQ(a, (DraggableFileViewModel{"Receipt", "Drag it to a folder.", zip}));
  EXPECT_EQ(std::hash<DraggableFileViewModel>()(a), std::hash<DraggableFileViewModel>()({"Receipt", "Drag it to a folder.", zip}));
  EXPECT_FALSE(a == (DraggableFileViewModel{"Receipt", "Drag it to a folder.", std::make_shared<Zip>()}));
}

TEST(FileCells, ReuseDropsTheDragAndTextsAndBrowseNeedsALiveDelegate) {
  QWidget host;
  // The layout makes both cells children of the host, which deletes them when the test ends.
  auto* column = new QVBoxLayout(&host);
  auto* drag = loadCellFromNib<DragFileCell>();
  auto* select = loadCellFromNib<SelectFileCCell>();
  column->addWidget(drag);
  column->addWidget(select);
  host.resize(420, 300);
  host.show();
  auto delegate = std::make_shared<Browse>();
  drag->configure({"Receipt", "Drag the receipt to a folder to save it.", std::make_shared<Zip>()}, "Browse Files",
                  delegate);
  select->configure("Browse Files", "invoice-2026-12.pdf", "", std::static_pointer_cast<EntityImageReceivingDelegate>(delegate));
  QTest::qWait(20);  // the layout takes the new texts
  // A picture is saved only when the environment names a folder for it.
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR")) host.grab().save(QDir(dir).filePath("file-cells.png"));
  QTest::mouseClick(drag->browseFile, Qt::LeftButton);
  QTest::mouseClick(select->browseFilesButton, Qt::LeftButton);
  EXPECT_EQ(delegate->browses, 2);
  ASSERT_TRUE(drag->dragInteraction());

  drag->prepareForReuse();
  EXPECT_FALSE(drag->dragInteraction());
  EXPECT_TRUE(drag->titleLabel->text().isEmpty());
  EXPECT_TRUE(drag->dragAndDropNotice->text().isEmpty());
  EXPECT_TRUE(drag->browseFile->text().isEmpty());

  // The cells hold the delegate weakly, so this destroys it and the clicks below find nobody.
  delegate.reset();
  QTest::mouseClick(drag->browseFile, Qt::LeftButton);  // nobody to tell: nothing happens
  QTest::mouseClick(select->browseFilesButton, Qt::LeftButton);
}

}  // namespace
