// The key name row and the key editor's page switch offscreen: their two
// faces, what they report, and the copy paths.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/modules/keylist/screens/KeyFormCells.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "platform/ui/Pasteboard.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

// Records the calls in order, so a test can compare the whole sequence of reported texts. The
// purpose argument is not recorded.
struct NameForm : EntityNameDelegate {
  std::vector<std::string> names;
  int infoRequests = 0;
  void didChangeName(const std::string& text, TextFieldPurpose) override { names.push_back(text); }
  void didRequestAdditionalInfo(TextFieldPurpose) override { ++infoRequests; }
};

// Keeps what the copy button reports apart from the real clipboard, so a test can tell the
// delegate's path from the menu's, which writes to the Pasteboard.
struct Copier : CopyToClipboardDelegate {
  std::vector<std::string> copied;
  void copyToClipboard(const std::string& text) override { copied.push_back(text); }
};

struct Pages : UpdateKeyPageDelegate {
  std::vector<UpdateKeyPage> pages;
  void didSelectPage(UpdateKeyPage page) override { pages.push_back(page); }
};

// Only the id and the editable flag vary between the tests; the flag decides which of the two
// faces configure() shows.
TranslationKeyIdViewModel nameModel(const std::string& id, bool editable) {
  TranslationKeyIdViewModel model(id, editable, ProjectKeyType::editableText);
  model.keyTitle = "Key";
  return model;
}

TEST(TranslationKeyNameCellTest, EditableFaceReportsTheWholeText) {
  std::unique_ptr<TranslationKeyNameCell> cell(loadCellFromNib<TranslationKeyNameCell>());
  auto form = std::make_shared<NameForm>();
  cell->configure(nameModel("home.title", true), form);
  // A child widget counts as visible only once its window is shown, so show() comes before the
  // visibility checks.
  cell->show();
  EXPECT_TRUE(cell->keyName->isVisible());
  EXPECT_FALSE(cell->staticKeyNameLabel->isVisible());
  EXPECT_FALSE(cell->copyToClipboardButton->isVisible());
  EXPECT_FALSE(cell->additionalInfo->isVisible());
  EXPECT_EQ(cell->keyName->text(), "home.title");
  cell->keyName->setFocus();
  // Moves the cursor to the end without selecting, so the typed character is appended. Typing over
  // a selection would replace the text.
  cell->keyName->end(false);
  QTest::keyClicks(cell->keyName, "2");
  QTest::keyClick(cell->keyName, Qt::Key_Backspace);
  // One report per keystroke, each with the full text: "home.title" plus "2" gives "home.title2",
  // and Backspace gives "home.title". The exact match also shows that configure() filling the
  // field reported nothing.
  EXPECT_EQ(form->names, (std::vector<std::string>{"home.title2", "home.title"}));
  // The cell holds its delegate weakly, so this releases the last owner and the next keystroke
  // meets an expired pointer.
  form.reset();
  QTest::keyClicks(cell->keyName, "x");  // the form is gone: dropped
}

TEST(TranslationKeyNameCellTest, FixedFaceCopiesAndExplains) {
  std::unique_ptr<TranslationKeyNameCell> cell(loadCellFromNib<TranslationKeyNameCell>());
  auto form = std::make_shared<NameForm>();
  auto copier = std::make_shared<Copier>();
  cell->configure(nameModel("home.title", false), form, copier);
  cell->show();
  EXPECT_FALSE(cell->keyName->isVisible());
  EXPECT_FALSE(cell->keyName->isEnabled());  // cannot take focus
  EXPECT_TRUE(cell->staticKeyNameLabel->isVisible());
  EXPECT_TRUE(cell->additionalInfo->isEnabled());
  // The two buttons report to different delegates: copying goes to the copier, information to the
  // form.
  QTest::mouseClick(cell->copyToClipboardButton, Qt::LeftButton);
  QTest::mouseClick(cell->additionalInfo, Qt::LeftButton);
  EXPECT_EQ(copier->copied, (std::vector<std::string>{"home.title"}));
  EXPECT_EQ(form->infoRequests, 1);

  // The create form passes no copy delegate: the button does nothing, the menu still copies.
  cell->configure(nameModel("menu.open", false), form);
  // The copier is still alive here, so its count staying at 1 shows that configuring without a
  // copy delegate replaced the earlier one.
  QTest::mouseClick(cell->copyToClipboardButton, Qt::LeftButton);
  EXPECT_EQ(copier->copied.size(), 1u);
  // Declared after the cell, so the menu is destroyed first and leaves its parent before the cell
  // deletes its children. The menu is therefore deleted once.
  std::unique_ptr<QMenu> menu(cell->makeCopyMenu(cell.get()));
  EXPECT_EQ(menu->objectName(), "copy key name");
  ASSERT_EQ(menu->actions().size(), 1);
  // Triggering the action runs the command without popping up the menu.
  menu->actions().front()->trigger();
  EXPECT_EQ(platform::ui::Pasteboard::string(), std::optional<std::string>("menu.open"));
  EXPECT_EQ(cell->staticKeyNameLabel->contextMenuPolicy(), Qt::CustomContextMenu);

  // Reuse empties the texts and keeps the face.
  cell->prepareForReuse();
  EXPECT_TRUE(cell->staticKeyNameLabel->text().isEmpty());
  EXPECT_TRUE(cell->keyTitle->text().isEmpty());
  EXPECT_TRUE(cell->staticKeyNameLabel->isVisible());
  EXPECT_FALSE(cell->keyName->isVisible());
}

TEST(KeySegmentCellTest, FivePagesBasicsFirstAndChoicesReported) {
  std::unique_ptr<KeySegmentCell> cell(loadCellFromNib<KeySegmentCell>());
  ASSERT_EQ(cell->segmentedControl->numberOfSegments(), 5);
  EXPECT_EQ(cell->segmentedControl->selectedSegmentIndex(), 0);
  // The streamed index names the segment whose image is absent when this fails.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(cell->segmentedControl->segmentButton(i)->icon().isNull()) << i;
  cell->show();
  // This click selects segment 3 unreported. The later click on segment 1 moves the selection
  // away, so clicking 3 again is a new change and gets reported.
  QTest::mouseClick(cell->segmentedControl->segmentButton(3), Qt::LeftButton);  // no delegate yet: nothing
  auto pages = std::make_shared<Pages>();
  cell->delegate = pages;
  QTest::mouseClick(cell->segmentedControl->segmentButton(1), Qt::LeftButton);
  QTest::mouseClick(cell->segmentedControl->segmentButton(3), Qt::LeftButton);
  EXPECT_EQ(pages->pages, (std::vector<UpdateKeyPage>{UpdateKeyPage::tags, UpdateKeyPage::screenshots}));

  QPixmap wide(40, 30);
  wide.fill(Qt::red);
  // The height follows the width: 30 * 20 / 40 = 15.
  EXPECT_EQ(KeySegmentCell::segmentImage(wide, 20).size(), QSize(20, 15));
  // A null pixmap has no width to take a ratio from; it has to come back null.
  EXPECT_TRUE(KeySegmentCell::segmentImage(QPixmap(), 20).isNull());
}

TEST(KeyFormCellsTest, Screenshot) {
  QWidget form;
  auto* column = new QVBoxLayout(&form);
  auto* editable = loadCellFromNib<TranslationKeyNameCell>();
  editable->configure(nameModel("onboarding.welcome.title", true), {});
  auto* fixed = loadCellFromNib<TranslationKeyNameCell>();
  fixed->configure(nameModel("onboarding.welcome.subtitle", false), {});
  auto* segments = loadCellFromNib<KeySegmentCell>();
  // The layout gives the cells to the form as children, so the form deletes them and no owning
  // pointer is needed here.
  column->addWidget(editable);
  column->addWidget(fixed);
  column->addWidget(segments);
  form.resize(480, 260);
  form.show();
  // Lays the column out now, so the geometry checks below do not read stale positions.
  column->activate();
  // The three cells lie inside the form, one below the other, each showing
  // its whole name; the picture is kept only where a folder is named.
  const std::vector<QWidget*> cells{editable, fixed, segments};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(cells[i]->isVisible());
    EXPECT_FALSE(cells[i]->geometry().isEmpty());
    EXPECT_TRUE(form.rect().contains(cells[i]->geometry())) << cells[i]->geometry().x() << "," << cells[i]->geometry().y();
    if (i > 0) {
      // QRect::bottom() is top + height - 1. A row at 0 that is 40 high has its bottom at 39, and
      // a row directly below starts at 40 and passes.
      EXPECT_GE(cells[i]->geometry().top(), cells[i - 1]->geometry().bottom());
    }
  }
  EXPECT_EQ(editable->keyName->text(), "onboarding.welcome.title");
  EXPECT_TRUE(editable->keyName->isVisible());
  EXPECT_TRUE(fixed->staticKeyNameLabel->isVisible());
  EXPECT_TRUE(fixed->staticKeyNameLabel->text().contains("onboarding.welcome.subtitle"));
  // text() returns the full string even when the label paints it clipped, so the name is measured
  // in the label's own font against the space it has.
  EXPECT_LE(fixed->staticKeyNameLabel->fontMetrics().horizontalAdvance("onboarding.welcome.subtitle"),
            fixed->staticKeyNameLabel->contentsRect().width());
  test::saveScreenshot(form, "key-form-cells.png");
}

}  // namespace
}  // namespace tavrine
