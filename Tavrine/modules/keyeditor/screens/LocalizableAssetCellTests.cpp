// The file row of asset keys: what it shows by file and lock, and what it asks for.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/LocalizableAssetCell.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

// Plays both delegate roles of the cell at once, so a test can pass one object twice to configure
// and read back what the cell asked for.
struct FileRequests : LocalizableContentReceivingDelegate, TranslationStatusChangedDelegate {
  std::vector<std::string> browsed;
  std::vector<std::pair<std::string, bool>> received;  // file name, reload
  std::vector<std::string> openedDropped, openedStored;
  // Holds both things a removal can name. The tests expect one of them to be set and the other
  // empty: the file for a dropped document, the content for a stored one.
  struct Removal {
    std::string localeId;
    std::optional<DroppedFileHandle> file;
    std::optional<LocalizableContentViewModel> content;
  };
  std::vector<Removal> removed;
  int statusTaps = 0;
  void didRequestToBrowseForFile(const std::string& localeId) override { browsed.push_back(localeId); }
  void didReceiveFile(const DroppedFileHandle& file, const std::string&, bool reload) override {
    // The locale is not kept, so tests tell drops apart by file name and reload flag.
    received.emplace_back(file.fullName, reload);
  }
  // Dropped and stored files are opened through different calls. Separate lists let a test see
  // which of the two the cell took.
  void didRequestToDownloadFile(const DroppedFileHandle& file) override { openedDropped.push_back(file.fullName); }
  void didRequestToOpenFile(const LocalizableContentViewModel& content) override { openedStored.push_back(content.fileName); }
  void didRequestToRemoveFile(const std::string& localeId, const std::optional<DroppedFileHandle>& file,
                              const std::optional<LocalizableContentViewModel>& content) override {
    removed.push_back({localeId, file, content});
  }
  void didRequestToChangeTranslationStatus(const std::string&, const TranslationValueViewModel&) override {
    ++statusTaps;
  }
};

// Passing nullopt gives a French value with no file, the case in which an unlocked cell offers its
// drop area.
TranslationValueViewModel frenchValue(std::optional<LocalizableContentViewModel> content) {
  auto v = keyeditor_test::value("fr", PluralForm::one, "", false);
  return v.withLocalizableContent(std::move(content));
}

// Leaves tempFileReference unset, which is what makes the cell treat this content as stored rather
// than freshly dropped.
LocalizableContentViewModel storedManual() {
  LocalizableContentViewModel c;
  c.relativePath = "p1/k/fr/manual.pdf";
  c.fileName = "manual.pdf";
  c.uti = SupportedFileUti::pdf;
  return c;
}

struct AssetCellTest : ::testing::Test {
  std::unique_ptr<LocalizableAssetCell> cell{loadCellFromNib<LocalizableAssetCell>()};
  // The cell keeps its delegates as weak pointers, so this member is what keeps the recorder alive
  // during a test.
  std::shared_ptr<FileRequests> requests = std::make_shared<FileRequests>();
  void SetUp() override {
    cell->resize(520, 70);
    // A child of a hidden widget reports isVisible() as false, so without this the visibility
    // checks below would fail whatever the cell did.
    cell->show();
  }
  void show(const TranslationValueViewModel& value, UserInteractionStatus status = UserInteractionStatus::interactionEnabled) {
    cell->configure("manual", value, true, status, requests, requests);
  }
};

// Crosses file or no file with locked or unlocked. A lock takes away the drop area and the delete
// button but leaves an attached file in view.
TEST_F(AssetCellTest, WhatTheRowShowsByFileAndLock) {
  const struct {
    const char* what;
    std::optional<LocalizableContentViewModel> content;
    UserInteractionStatus status;
    bool fileShown, dropAreaShown, deleteShown;
  } cases[] = {
      {"no file", std::nullopt, UserInteractionStatus::interactionEnabled, false, true, false},
      {"no file, locked", std::nullopt, UserInteractionStatus::pendingTranslation, false, false, false},
      {"stored file", storedManual(), UserInteractionStatus::interactionEnabled, true, false, true},
      {"stored file, locked", storedManual(), UserInteractionStatus::pendingTranslation, true, false, false},
  };
  for (const auto& c : cases) {
    // The same cell is configured for one case after another, so a view left over from the case
    // before is caught too: the third case shows the delete button and the fourth must hide it
    // again.
    show(frenchValue(c.content), c.status);
    EXPECT_EQ(cell->fileNameAndTypeStack->isVisible(), c.fileShown) << c.what;
    EXPECT_EQ(cell->dragAndDropOrBrowseStack->isVisible(), c.dropAreaShown) << c.what;
    EXPECT_EQ(cell->deleteButtonStack->isVisible(), c.deleteShown) << c.what;
    // Accepting drops follows the lock alone. An unlocked row with a stored file still accepts
    // them as a widget, and it is receiveDroppedDocument that turns the file away, as the next
    // test checks.
    EXPECT_EQ(cell->acceptDrops(), c.status == UserInteractionStatus::interactionEnabled) << c.what;
  }
  show(frenchValue(std::nullopt));
  test::saveScreenshot(*cell, "asset-cell-empty.png");
  show(frenchValue(storedManual()));
  test::saveScreenshot(*cell, "asset-cell-file.png");
}

TEST_F(AssetCellTest, ADropIsSentOnceShownAtOnceAndRemovedAsTheDroppedFile) {
  show(frenchValue(std::nullopt));
  const DroppedFileHandle logo{"png bytes", "logo.png", SupportedFileUti::png};
  // Enters where a finished drop would, with no Qt drag events. There is no configure call before
  // the checks below, so the name and the delete button must come from the cell's own handling of
  // the drop.
  cell->receiveDroppedDocument(logo);
  ASSERT_EQ(requests->received.size(), 1u);
  EXPECT_EQ(requests->received[0], std::make_pair(std::string("logo.png"), false));
  EXPECT_EQ(cell->fileNameLink->text(), "logo.png");
  EXPECT_TRUE(cell->deleteButtonStack->isVisible());
  cell->openFile();
  EXPECT_TRUE(requests->openedDropped.empty() && requests->openedStored.empty()) << "nothing to open before the form has it";

  // The form attached it meanwhile; delete still names the dropped file.
  LocalizableContentViewModel attached = storedManual();
  attached.fileName = "logo.png";
  // The reference to the dropped file decides the route: with it set, opening goes to the dropped
  // list and removal carries the file without the content.
  attached.tempFileReference = logo;
  show(frenchValue(attached));
  cell->openFile();
  EXPECT_EQ(requests->openedDropped, std::vector<std::string>{"logo.png"});
  // A real click also checks that the button is wired to the removal, which the next test calls
  // directly.
  QTest::mouseClick(cell->deleteButton, Qt::LeftButton);
  ASSERT_EQ(requests->removed.size(), 1u);
  ASSERT_TRUE(requests->removed[0].file);
  EXPECT_EQ(requests->removed[0].file->fullName, "logo.png");
  EXPECT_FALSE(requests->removed[0].content);
  EXPECT_TRUE(cell->dragAndDropOrBrowseStack->isVisible()) << "the drop area comes back at once";

  // With its file removed the cell takes this drop, the second one recorded. The stored file is
  // then configured, so the drop after it is refused and the count stays at 2.
  cell->receiveDroppedDocument(logo);
  show(frenchValue(storedManual()));
  cell->receiveDroppedDocument(DroppedFileHandle{"x", "other.png", SupportedFileUti::png});
  EXPECT_EQ(requests->received.size(), 2u) << "a language that has a file takes no drop";
}

TEST_F(AssetCellTest, AStoredFileOpensAndIsRemovedAsStoredAndLocksKeepTheStatus) {
  show(frenchValue(storedManual()));
  cell->openFile();
  EXPECT_EQ(requests->openedStored, std::vector<std::string>{"manual.pdf"});
  cell->removeFile();
  ASSERT_EQ(requests->removed.size(), 1u);
  EXPECT_FALSE(requests->removed[0].file);
  ASSERT_TRUE(requests->removed[0].content);
  EXPECT_EQ(requests->removed[0].content->relativePath, "p1/k/fr/manual.pdf");
  // The first removal already emptied the cell, so a repeated request must not reach the delegate
  // again.
  cell->removeFile();
  EXPECT_EQ(requests->removed.size(), 1u) << "nothing left to remove";

  cell->requestStatusChange();
  EXPECT_EQ(requests->statusTaps, 1);
  show(frenchValue(storedManual()), UserInteractionStatus::pendingTranslation);
  // The count stays at 1 because the cell is locked, while openFile is not held back by the lock:
  // one opening before it and one after make 2.
  cell->requestStatusChange();
  EXPECT_EQ(requests->statusTaps, 1) << "a locked row ignores the status";
  cell->openFile();
  EXPECT_EQ(requests->openedStored.size(), 2u) << "but still opens its file";
}

// Configures one cell twice with different statuses, so a name set once and never refreshed would
// fail on the second check.
TEST_F(AssetCellTest, TheStatusButtonIsNamedAfterTheStatusItShowsNow) {
  auto value = frenchValue(storedManual());
  // Queries the interface anew at each call, so the name read is the one in force after the latest
  // configure.
  const auto nameOfStatus = [&] {
    return QAccessible::queryAccessibleInterface(cell->translationStatusContainer)->text(QAccessible::Name);
  };
  show(value);
  EXPECT_EQ(nameOfStatus(), "Translation status: None");
  StatusViewModel reviewed;
  reviewed.name = "Reviewed";
  value.translationStatus = reviewed;
  show(value);
  EXPECT_EQ(nameOfStatus(), "Translation status: Reviewed");
  test::saveScreenshot(*cell, "asset-cell-status-reviewed.png");
  QTest::mouseClick(cell->translationStatusContainer, Qt::LeftButton, {}, cell->translationStatusContainer->rect().center());
  EXPECT_EQ(requests->statusTaps, 1);
}

}  // namespace
}  // namespace tavrine
