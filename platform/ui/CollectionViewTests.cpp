#include "platform/ui/CollectionView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/KeyboardConventions.h"
#include "platform/ui/ListCell.h"
#include "platform/ui/ViewController.h"
#include "testsupport/AccessibilityWalk.h"

using namespace platform::ui;

namespace {

DiffableSnapshot rows(int count, int from = 0) {
  DiffableSnapshot s;
  s.appendSections({0});
  std::vector<AnyHashable> items;
  for (int i = from; i < from + count; ++i) items.emplace_back(i);
  s.appendItems(items);
  return s;
}

struct Fixture : ::testing::Test {
  CollectionView view;
  int prepared = 0;
  int made = 0;
  void SetUp() override {
    // The program's lists and rows for screen readers, before the list is first shown.
    installKeyboardConventions();
    view.resize(400, 240);  // ten rows of 24 points
    view.registerCell("row", [this] {
      ++made;
      struct Row : ListCell {
        int* prepared;
        explicit Row(int* p) : prepared(p) {}
        void prepareForReuse() override {
          ListCell::prepareForReuse();
          ++*prepared;
        }
      };
      return new Row(&prepared);
    });
    view.setCellProvider([](CollectionView& v, IndexPath path, const AnyHashable& item) {
      auto* cell = static_cast<ListCell*>(v.dequeueReusableCell("row", path));
      cell->setText("Row " + std::to_string(*item.as<int>()));
      return cell;
    });
    view.show();
  }
  std::string textAt(IndexPath p) {
    auto* cell = static_cast<ListCell*>(view.cellForItem(p));
    return cell ? cell->text() : "";
  }
};

}  // namespace

TEST_F(Fixture, MakesCellsOnlyForVisibleRowsAndReusesThemWhileScrolling) {
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(300)));
  EXPECT_EQ(view.contentHeight(), 300 * 24);
  EXPECT_EQ(view.indexPathsForVisibleItems().size(), 10u);
  EXPECT_EQ(textAt({0, 0}), "Row 0");
  const int realized = view.realizedCellCount();

  for (int step = 0; step < 40; ++step) view.verticalScrollBar()->setValue(step * 170);
  view.scrollToItem({0, 299}, CollectionView::ScrollPosition::bottom);
  EXPECT_EQ(textAt({0, 299}), "Row 299");
  EXPECT_EQ(view.cellForItem({0, 0}), nullptr);
  EXPECT_LE(view.realizedCellCount(), realized + 11);  // a bounded pool, not 300 cells
  EXPECT_GT(prepared, 100);
}

TEST_F(Fixture, CellsMadeAheadServeTheFirstScreenAsNewCells) {
  view.prepareCells("row", 11);
  view.prepareCells("row", 11);  // the pool is topped up, not doubled
  EXPECT_EQ(made, 11);
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(300)));
  EXPECT_EQ(textAt({0, 9}), "Row 9");
  EXPECT_EQ(made, 11);
  EXPECT_EQ(prepared, 0);
  EXPECT_EQ(view.cellForItem({0, 0})->reuseCount(), 0);
}

TEST_F(Fixture, ClickSelectsKeyboardMovesAndDeleteRemovesTheRow) {
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(300)));
  std::vector<IndexPath> selected, deleted;
  view.didSelectItem = [&](IndexPath p) { selected.push_back(p); };
  view.deleteRequested = [&](const std::vector<IndexPath>& paths) {
    deleted = paths;
    auto s = view.snapshot();
    std::vector<AnyHashable> gone;
    for (auto p : paths) gone.push_back(*s.itemAt(p));
    s.deleteItems(gone);
    view.applySnapshot(std::make_shared<DiffableSnapshot>(s));
  };
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 24 * 3 + 5));
  ASSERT_EQ(selected, (std::vector<IndexPath>{{0, 3}}));
  EXPECT_TRUE(view.cellForItem({0, 3})->isSelected());
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));
  EXPECT_FALSE(view.cellForItem({0, 3})->isSelected());

  QTest::keyClick(&view, Qt::Key_Delete);
  EXPECT_EQ(deleted, (std::vector<IndexPath>{{0, 4}}));
  EXPECT_EQ(view.numberOfItems(0), 299);
  EXPECT_EQ(textAt({0, 4}), "Row 5");
  EXPECT_TRUE(view.indexPathsForSelectedItems().empty());
}

// The chosen row still shows chosen once the screen it opened has closed: a click on
// it (or Return or Space where arrows only move) chooses it again; an arrow at the end does not.
TEST_F(Fixture, TheChosenRowIsChosenAgainByAClickOrReturnButNotByAnArrowAtTheEnd) {
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(3)));
  std::vector<IndexPath> chosen;
  view.didSelectItem = [&](IndexPath p) { chosen.push_back(p); };
  const QPoint third(50, 24 * 2 + 5);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third);
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(chosen, (std::vector<IndexPath>{{0, 2}, {0, 2}}));
  view.arrowsOnlyMove = true;
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(&view, key);
  EXPECT_EQ(chosen, (std::vector<IndexPath>{{0, 2}, {0, 2}, {0, 2}, {0, 2}}));
  // Not where the list refuses it, nor in a list of several chosen rows.
  view.shouldSelectItem = [](IndexPath) { return false; };
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third);
  view.shouldSelectItem = nullptr;
  view.allowsMultipleSelection = true;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third);
  EXPECT_EQ(chosen.size(), 4u);
}

TEST_F(Fixture, SelectionFollowsItemsAcrossSnapshotsAndMultipleSelectionToggles) {
  view.allowsMultipleSelection = true;
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(20)));
  view.selectItem({0, 5});
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 24 * 2 + 3));
  EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}, {0, 5}}));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 24 * 2 + 3));
  EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));

  auto s = rows(20);
  s.insertItemsBefore({-1, -2}, 0);
  view.applySnapshot(std::make_shared<DiffableSnapshot>(s));
  EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 7}}));
}

// Rows a page ticks one by one before the list has the keyboard: the keyboard enters on the first
// of them, whatever their order; once it is in, the row the user ticks is the current one.
TEST_F(Fixture, RowsTickedBeforeTheKeyboardComesLeaveItOnTheFirstOfThem) {
  view.allowsMultipleSelection = true;
  view.togglesOnClick = true;
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(20)));
  for (const int row : {4, 2, 7}) view.selectItem({0, row});
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(view.hasFocus());
  EXPECT_EQ(view.currentIndexPath(), std::optional<IndexPath>(IndexPath{0, 2}));
  view.selectItem({0, 9});
  EXPECT_EQ(view.currentIndexPath(), std::optional<IndexPath>(IndexPath{0, 9}));
}

// A picker's list: Up and Down move the current row without ticking, Space ticks and unticks it.
TEST_F(Fixture, InAListThatTicksOnClickTheKeyboardMovesTheCurrentRowAndSpaceTicksIt) {
  view.allowsMultipleSelection = true;
  view.togglesOnClick = true;
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(20)));
  std::vector<IndexPath> ticked, unticked;
  view.didSelectItem = [&](IndexPath p) { ticked.push_back(p); };
  view.didDeselectItem = [&](IndexPath p) { unticked.push_back(p); };
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 24 * 1 + 5));
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) QTest::keyClick(&view, key);
  EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}})) << "moving ticks nothing";
  ASSERT_TRUE(view.cellForItem({0, 3}));
  EXPECT_TRUE(view.cellForItem({0, 3})->isHighlighted());
  EXPECT_FALSE(view.cellForItem({0, 1})->isHighlighted());
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}, {0, 3}}));
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
  EXPECT_EQ(ticked, (std::vector<IndexPath>{{0, 1}, {0, 3}}));
  EXPECT_EQ(unticked, (std::vector<IndexPath>{{0, 3}}));
}

// The arrows go through tiles as they stand: Left and Right to the tile before or after,
// Up and Down to the one above or below (the last of a shorter row), on into the next
// section; in a list Left and Right stay. Both where arrows only move and where they choose.
TEST_F(Fixture, ArrowsMoveThroughAGridAsItIsLaidOut) {
  DiffableSnapshot s;
  s.appendSections({0, 1, 2});
  for (int i = 0; i < 7; ++i) s.appendItems({i}, 0);  // three to a row: 0 1 2 / 3 4 5 / 6
  for (int i = 10; i < 14; ++i) s.appendItems({i}, 1);  // two columns: 10 11 / 12 13
  for (int i = 20; i < 22; ++i) s.appendItems({i}, 2);  // a list
  view.setLayoutProvider([](int section, const AnyHashable&) {
    if (section == 0) return SectionLayout::tiles(120, 40, 10);
    return section == 1 ? SectionLayout::columns(2, 30, 10) : SectionLayout::list(24);
  });
  view.applySnapshot(std::make_shared<DiffableSnapshot>(s));
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus();
  struct Case {
    IndexPath from;
    Qt::Key key;
    IndexPath to;
  };
  const Case cases[] = {
      {{0, 1}, Qt::Key_Right, {0, 2}}, {{0, 2}, Qt::Key_Right, {0, 3}}, {{0, 3}, Qt::Key_Left, {0, 2}},
      {{0, 0}, Qt::Key_Left, {0, 0}},  {{0, 1}, Qt::Key_Down, {0, 4}},  {{0, 4}, Qt::Key_Down, {0, 6}},
      {{0, 6}, Qt::Key_Down, {1, 0}},  {{0, 4}, Qt::Key_Up, {0, 1}},    {{0, 1}, Qt::Key_Up, {0, 1}},
      {{1, 1}, Qt::Key_Up, {0, 6}},    {{1, 1}, Qt::Key_Down, {1, 3}},  {{1, 3}, Qt::Key_Right, {2, 0}},
      {{2, 0}, Qt::Key_Right, {2, 0}}, {{2, 0}, Qt::Key_Up, {1, 3}},    {{2, 1}, Qt::Key_Down, {2, 1}},
  };
  for (const bool onlyMove : {true, false}) {
    view.arrowsOnlyMove = onlyMove;
    for (const auto& c : cases) {
      view.selectItem(c.from);
      QTest::keyClick(&view, c.key);
      std::optional<IndexPath> at;
      if (onlyMove) {
        auto* frame = view.viewport()->findChild<QWidget*>("currentFrame");
        if (frame && frame->isVisible()) at = view.indexPathAt(frame->geometry().center());
      } else if (auto chosen = view.indexPathsForSelectedItems(); chosen.size() == 1) {
        at = chosen.front();
      }
      EXPECT_EQ(at, c.to) << onlyMove << " from " << c.from.section << "," << c.from.item << " key " << c.key;
    }
  }
}

TEST_F(Fixture, DataSourceAppliesFromAnotherThreadInOrderThenCallsCompletion) {
  auto ds = std::make_shared<DiffableDataSource>();
  view.setDataSource(ds);
  std::vector<int> done;
  std::thread worker([&] {
    for (int i = 1; i <= 5; ++i) ds->apply(rows(i * 10), true, [&done, i] { done.push_back(i); });
  });
  worker.join();
  EXPECT_EQ(view.numberOfSections(), 0);  // nothing until the GUI thread runs
  QCoreApplication::processEvents();
  EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(view.numberOfItems(0), 50);
}

TEST_F(Fixture, SectionLayoutsPlaceTilesColumnsAndHeaders) {
  DiffableSnapshot s;
  s.appendSections({std::string("tiles"), std::string("columns")});
  for (int i = 0; i < 7; ++i) s.appendItems({i}, std::string("tiles"));
  for (int i = 10; i < 14; ++i) s.appendItems({i}, std::string("columns"));
  view.setLayoutProvider([](int section, const AnyHashable&) {
    if (section == 0) {
      auto l = SectionLayout::tiles(120, 80, 10);
      l.contentInsets = {5, 5, 5, 5};
      l.headerHeight = 30;
      return l;
    }
    return SectionLayout::columns(2, 40, 10);
  });
  view.applySnapshot(std::make_shared<DiffableSnapshot>(s));
  // 390 usable points hold three 120-point tiles with 10 between them.
  EXPECT_EQ(view.rectForItem({0, 0}), QRect(5, 35, 120, 80));
  EXPECT_EQ(view.rectForItem({0, 4}), QRect(135, 125, 120, 80));
  const int columnsTop = 30 + 5 + 3 * 80 + 2 * 10 + 5;
  EXPECT_EQ(view.rectForItem({1, 1}), QRect(205, columnsTop, 195, 40));
  EXPECT_EQ(view.indexPathAt(QPoint(140, 130)), (IndexPath{0, 4}));
  EXPECT_FALSE(view.indexPathAt(QPoint(2, 10)));  // the header
}

// A grid whose last row is filled leaves no empty cell: its items share the full rows' width, edge
// to edge. A card the keyboard moves to comes into view with the room around it (the gap to
// the next row, the section's insets at its ends), not flush against the edge.
TEST_F(Fixture, AFilledLastRowLeavesNoHoleAndAnItemComesIntoViewWithItsRoom) {
  DiffableSnapshot s;
  s.appendSections({std::string("cards"), std::string("rows")});
  for (int i = 0; i < 5; ++i) s.appendItems({i}, std::string("cards"));
  for (int i = 10; i < 30; ++i) s.appendItems({i}, std::string("rows"));
  view.setLayoutProvider([](int section, const AnyHashable&) {
    if (section == 1) return SectionLayout::list(24);
    auto l = SectionLayout::columns(3, 40, 10);
    l.fillsLastRow = true;
    l.contentInsets = {15, 15, 0, 15};
    return l;
  });
  view.applySnapshot(std::make_shared<DiffableSnapshot>(s));
  const QRect full = view.rectForItem({0, 2});
  EXPECT_EQ(view.rectForItem({0, 3}).left(), view.rectForItem({0, 0}).left());
  EXPECT_EQ(view.rectForItem({0, 4}).right(), full.right());
  EXPECT_EQ(view.rectForItem({0, 4}).left() - view.rectForItem({0, 3}).right() - 1, 10);
  EXPECT_EQ(view.rectForItem({0, 3}).width(), view.rectForItem({0, 4}).width());

  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(bar->maximum());
  view.scrollToItem({0, 3});
  EXPECT_EQ(bar->value(), view.rectForItem({0, 3}).top() - 10) << "the gap above the row shows";
  view.scrollToItem({0, 0});
  EXPECT_EQ(bar->value(), 0) << "the section's top inset shows";
  view.scrollToItem({1, 19});
  EXPECT_EQ(bar->value(), bar->maximum());
}

// A grid that fills its rows shares its cards evenly among its rows, the fuller first, each row
// edge to edge; Down and Up go to the card of the next row that stands nearest.
TEST_F(Fixture, AFilledGridsRowsAreEvenAndTheArrowsGoToTheNearestCardOfTheNextRow) {
  struct Case {
    int cards, columns;
    std::vector<int> rows;  // cards per row
  };
  for (const Case& c : {Case{4, 3, {2, 2}}, Case{5, 3, {3, 2}}, Case{7, 3, {3, 2, 2}}, Case{8, 3, {3, 3, 2}},
                        Case{9, 4, {3, 3, 3}}, Case{5, 2, {2, 2, 1}}, Case{6, 3, {3, 3}}}) {
    SCOPED_TRACE(::testing::Message() << c.cards << " cards in " << c.columns << " columns");
    DiffableSnapshot s;
    s.appendSections({std::string("cards")});
    for (int i = 0; i < c.cards; ++i) s.appendItems({i}, std::string("cards"));
    view.setLayoutProvider([&c](int, const AnyHashable&) {
      auto l = SectionLayout::columns(c.columns, 40, 10);
      l.fillsLastRow = true;
      return l;
    });
    view.applySnapshot(std::make_shared<DiffableSnapshot>(s));
    std::vector<int> rows;
    int top = -1;
    for (int i = 0; i < c.cards; ++i) {
      const QRect r = view.rectForItem({0, i});
      if (r.top() != top) rows.push_back(0);
      top = r.top();
      ++rows.back();
    }
    EXPECT_EQ(rows, c.rows);
    const int left = view.rectForItem({0, 0}).left(), right = view.rectForItem({0, c.rows[0] - 1}).right();
    for (int first = 0, row = 0; row < int(c.rows.size()); first += c.rows[row++]) {
      EXPECT_EQ(view.rectForItem({0, first}).left(), left) << "row " << row;
      EXPECT_EQ(view.rectForItem({0, first + c.rows[row] - 1}).right(), right) << "row " << row;
    }
    // Each arrow lands on the nearest card of the next (previous) row.
    view.arrowsOnlyMove = true;
    view.setFocus();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up})
      for (int from = 0; from < c.cards; ++from) {
        const QRect at = view.rectForItem({0, from});
        std::optional<int> wanted;
        for (int i = 0; i < c.cards; ++i) {
          const QRect r = view.rectForItem({0, i});
          const bool nextRow = key == Qt::Key_Down ? r.top() == at.bottom() + 11 : r.bottom() + 11 == at.top();
          if (nextRow && (!wanted || std::abs(r.center().x() - at.center().x()) <
                                         std::abs(view.rectForItem({0, *wanted}).center().x() - at.center().x())))
            wanted = i;
        }
        if (!wanted) continue;
        view.selectItem({0, from});
        QTest::keyClick(&view, key);
        EXPECT_EQ(view.currentIndexPath(), (IndexPath{0, *wanted})) << (key == Qt::Key_Down ? "Down" : "Up") << " from " << from;
      }
  }
}

TEST_F(Fixture, EstimatedHeightsAreMeasuredFromTheCells) {
  view.registerCell("tall", [] {
    auto* c = new ListCell;
    c->setMinimumHeight(60);
    return c;
  });
  view.setCellProvider([](CollectionView& v, IndexPath p, const AnyHashable&) { return v.dequeueReusableCell("tall", p); });
  view.setSectionLayout(SectionLayout::list(24, true));
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(50)));
  EXPECT_EQ(view.rectForItem({0, 1}).top(), view.rectForItem({0, 0}).height());
  EXPECT_GE(view.rectForItem({0, 0}).height(), 60);
}

TEST_F(Fixture, DequeueOfAnUnknownIdentifierThrows) {
  EXPECT_THROW(view.dequeueReusableCell("nope", {0, 0}), std::invalid_argument);
  EXPECT_THROW(view.prepareCells("nope", 2), std::invalid_argument);
}

// A row being typed in whose item is replaced by a new version at the same place keeps
// its editor and focus (the cell's configure tells a new version from another item).
namespace {

// A list of rows of one field each, 400 x 240, the field named after its row's item.
struct EditCell : CollectionViewCell {
  QLineEdit* edit = new QLineEdit(this);
  EditCell() { edit->resize(300, 20); }
};
void makeFieldRows(CollectionView& view) {
  view.resize(400, 240);
  view.registerCell("edit", [] { return new EditCell; });
  view.setCellProvider([](CollectionView& v, IndexPath p, const AnyHashable& item) {
    auto* cell = static_cast<EditCell*>(v.dequeueReusableCell("edit", p));
    const auto* text = item.as<std::string>();
    cell->edit->setObjectName(text ? QString::fromStdString(*text) : QString::number(*item.as<int>()));
    return cell;
  });
}

}  // namespace

TEST(CollectionViewFocus, TypingStaysInItsRowAcrossNewVersionsOfTheItems) {
  CollectionView view;
  makeFieldRows(view);
  const auto version = [](int v, std::vector<std::string> names) {
    DiffableSnapshot s;
    s.appendSections({0});
    std::vector<AnyHashable> items;
    for (auto& n : names) items.emplace_back(n + "@" + std::to_string(v));
    s.appendItems(items);
    return std::make_shared<DiffableSnapshot>(s);
  };
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.applySnapshot(version(1, {"one", "two", "few", "other"}));
  auto* typing = static_cast<EditCell*>(view.cellForItem({0, 1}))->edit;
  typing->setFocus();
  ASSERT_TRUE(typing->hasFocus());

  for (int v = 2; v < 6; ++v) {
    view.applySnapshot(version(v, {"one", "two", "few", "other"}));
    EXPECT_EQ(static_cast<EditCell*>(view.cellForItem({0, 1}))->edit, typing) << v;
    EXPECT_TRUE(typing->hasFocus()) << v;
    EXPECT_EQ(typing->objectName().toStdString(), "two@" + std::to_string(v));
  }

  // Its row gone: the focus is let go of, not handed to the next row's editor (which a
  // hidden focus widget would do).
  view.applySnapshot(version(6, {"one"}));
  QWidget* focus = QApplication::focusWidget();
  EXPECT_FALSE(qobject_cast<QLineEdit*>(focus)) << "focus moved into " << focus->objectName().toStdString();
  EXPECT_FALSE(typing->isVisible());
}

// A row's focused button goes as its cell is made ready for the row's new version (a
// notice answered), and Qt moves the focus on into the next row, which scrolls the list
// while the cells are being placed: the row still has one cell, the old one is not left
// shown over it, and the next row's editor does not take the keyboard.
TEST(CollectionViewFocus, AFocusedControlHiddenAsItsRowIsRemadeLeavesOneCellAndTheFocusOnTheList) {
  CollectionView view;
  view.resize(400, 240);
  struct NoticeCell : CollectionViewCell {
    QLineEdit* edit = new QLineEdit(this);
    QPushButton* done = new QPushButton("Done", this);
    NoticeCell() {
      edit->setGeometry(0, 0, 200, 20);
      done->setGeometry(210, 0, 80, 20);
    }
    void prepareForReuse() override {
      CollectionViewCell::prepareForReuse();
      done->hide();
    }
  };
  view.registerCell("value", [] { return new NoticeCell; });
  view.setCellProvider([](CollectionView& v, IndexPath p, const AnyHashable& item) {
    auto* cell = static_cast<NoticeCell*>(v.dequeueReusableCell("value", p));
    const std::string name = *item.as<std::string>();
    cell->edit->setObjectName(QString::fromStdString(name));
    cell->done->setVisible(name.ends_with("!"));
    return cell;
  });
  const auto values = [](std::vector<std::string> names) {
    DiffableSnapshot s;
    s.appendSections({0});
    s.appendItems(std::vector<AnyHashable>(names.begin(), names.end()));
    return std::make_shared<DiffableSnapshot>(s);
  };
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.applySnapshot(values({"en", "de!", "fr"}));
  auto* german = static_cast<NoticeCell*>(view.cellForItem({0, 1}));
  german->done->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(german->done->hasFocus());

  view.applySnapshot(values({"en", "de", "fr"}));
  int shown = 0;
  for (auto* cell : view.viewport()->findChildren<NoticeCell*>(Qt::FindDirectChildrenOnly)) shown += cell->isVisible();
  EXPECT_EQ(shown, 3) << "one cell per row";
  auto* now = static_cast<NoticeCell*>(view.cellForItem({0, 1}));
  ASSERT_TRUE(now);
  EXPECT_EQ(now->edit->objectName().toStdString(), "de");
  EXPECT_FALSE(now->done->isVisible());
  QWidget* focus = QApplication::focusWidget();
  EXPECT_FALSE(qobject_cast<QLineEdit*>(focus)) << "focus moved into " << focus->objectName().toStdString();
}

// The list shrinks (its panel resized) until the row whose field has the keyboard is out of
// the rows shown: its cell would go to another row and the keyboard to nothing. The field
// keeps it, its row scrolled into view; a row the resize leaves in view stays where it is.
TEST(CollectionViewFocus, TheRowThatHasTheKeyboardKeepsItAsTheListIsResized) {
  CollectionView view;
  makeFieldRows(view);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(40)));
  const auto focusedRow = [] {
    QWidget* f = QApplication::focusWidget();
    return f && f->isVisible() && qobject_cast<QLineEdit*>(f) ? f->objectName().toStdString() : std::string("none");
  };
  static_cast<EditCell*>(view.cellForItem({0, 1}))->edit->setFocus();
  view.resize(400, 120);
  EXPECT_EQ(focusedRow(), "1");
  EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "a row still in view is not scrolled to";
  view.resize(400, 240);
  static_cast<EditCell*>(view.cellForItem({0, 9}))->edit->setFocus();
  for (const int height : {120, 60, 240, 30}) {
    view.resize(400, height);
    EXPECT_EQ(focusedRow(), "9") << height;
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    const QRect shown(f->mapTo(view.viewport(), QPoint(0, 0)), f->size());
    EXPECT_TRUE(view.viewport()->rect().intersects(shown)) << height;
  }
}

// A picker over the window holds the keyboard while the list under it changes: the
// row that had the window's focus is remade elsewhere (rows added above it, its item
// reloaded), and the focus is back on its control once the picker closes.
TEST(CollectionViewFocus, ARowRemadeUnderAPickerHasTheFocusWhenThePickerCloses) {
  QWidget window;
  auto* view = new CollectionView(&window);
  window.resize(400, 300);
  view->resize(400, 300);
  struct CardCell : CollectionViewCell {
    QPushButton* add = new QPushButton("Add", this);
  };
  view->registerCell("card", [] { return new CardCell; });
  view->setCellProvider([](CollectionView& v, IndexPath p, const AnyHashable& item) {
    auto* cell = static_cast<CardCell*>(v.dequeueReusableCell("card", p));
    cell->add->setObjectName(QString::fromStdString(*item.as<std::string>()));
    return cell;
  });
  const auto rows = [](std::vector<std::string> names, bool reloadAdd) {
    DiffableSnapshot s;
    s.appendSections({0});
    std::vector<AnyHashable> items(names.begin(), names.end());
    s.appendItems(items);
    if (reloadAdd) s.reloadItems({std::string("add")});
    return std::make_shared<DiffableSnapshot>(s);
  };
  view->applySnapshot(rows({"name", "add"}, false));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  static_cast<CardCell*>(view->cellForItem({0, 1}))->add->setFocus(Qt::TabFocusReason);

  for (const bool reload : {false, true}) {
    QWidget picker;
    picker.resize(200, 100);
    auto* search = new QLineEdit(&picker);
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    search->setFocus();
    view->applySnapshot(rows({"name", "de", "fr", "add"}, reload));
    view->applySnapshot(rows({"name", "de", "fr", "ja", "add"}, reload));
    picker.close();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << reload;
    EXPECT_EQ(focus->objectName().toStdString(), "add") << reload;
    EXPECT_TRUE(focus->isVisible()) << reload;
  }
}

// Where choosing a row acts: arrows move the framed current row over the rows the
// keyboard skips and choose nothing; Return and Space choose.
TEST_F(Fixture, WhereChoosingActsArrowsOnlyMoveAndReturnOrSpaceChooses) {
  view.arrowsOnlyMove = true;
  view.keyboardSkips = [](IndexPath p) { return p.item == 1 || p.item == 7; };  // spacers
  std::vector<IndexPath> chosen;
  view.didSelectItem = [&](IndexPath p) { chosen.push_back(p); };
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus();
  // The rows arrive after the list has the focus: it shows on the first row at once.
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(8)));
  auto* frame = view.viewport()->findChild<QWidget*>("currentFrame");
  ASSERT_TRUE(frame && frame->isVisible());
  EXPECT_EQ(frame->geometry(), view.cellForItem({0, 0})->geometry());
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) QTest::keyClick(&view, key);
  EXPECT_TRUE(chosen.empty()) << "moving chooses nothing";
  EXPECT_TRUE(view.indexPathsForSelectedItems().empty());
  // From 0 over the spacer to 2, 3, back to 2.
  EXPECT_EQ(frame->geometry(), view.cellForItem({0, 2})->geometry());
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(chosen, (std::vector<IndexPath>{{0, 2}}));
  for (int i = 0; i < 6; ++i) QTest::keyClick(&view, Qt::Key_Down);  // stops at 6: 7 is a spacer
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(chosen, (std::vector<IndexPath>{{0, 2}, {0, 6}}));
  EXPECT_EQ(frame->geometry(), view.cellForItem({0, 6})->geometry()) << "the chosen row stays framed";

  // Its item replaced by another version (rows 6 on become 16 on): Return still acts on the framed row.
  DiffableSnapshot changed = rows(6);
  changed.appendItems({AnyHashable(16), AnyHashable(17)});
  view.applySnapshot(std::make_shared<DiffableSnapshot>(changed));
  ASSERT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->geometry(), view.cellForItem({0, 6})->geometry());
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(chosen, (std::vector<IndexPath>{{0, 2}, {0, 6}, {0, 6}}));
}

// A screen reader hears the row the keyboard is on as the focus, as it hears an item
// view's current item: an event per move naming the row, focused (and selected or
// ticked where it is), and the list's focused child is that row. Its rows, not the
// scroll area's viewport, are the list's children.
TEST_F(Fixture, TheKeyboardsCurrentRowIsTheAccessibleFocus) {
  tavrine::test::AccessibleEventLog log;
  view.setAccessibleName("Rows");
  view.arrowsOnlyMove = true;
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(30)));
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  const QString item = QString::number(int(QAccessible::ListItem)) + ' ';
  EXPECT_EQ(log.lastFocusSpoken(), item + "Row 0") << "after the window's own event for the list";
  EXPECT_TRUE(log.lastFocus()->state.focused);
  for (int i = 0; i < 12; ++i) QTest::keyClick(&view, Qt::Key_Down);  // on past the shown rows
  EXPECT_EQ(log.lastFocusSpoken(), item + "Row 12");
  EXPECT_EQ(tavrine::test::spokenFocus(), item + "Row 12");
  int rowsTold = 0;
  for (const auto& told : log.focusEvents()) rowsTold += told.role == QAccessible::ListItem;
  EXPECT_EQ(rowsTold, 13) << "one event per row, none per pass of the layout";

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), "Rows");
  ASSERT_GT(list->childCount(), 0);
  QAccessibleInterface* first = list->child(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->role(), QAccessible::ListItem);
  EXPECT_EQ(first->parent(), list);
  EXPECT_EQ(list->indexOfChild(first), 0);
  EXPECT_FALSE(first->state().focused);

  // Where the arrows choose, the row told is selected as well.
  view.arrowsOnlyMove = false;
  QTest::keyClick(&view, Qt::Key_Down);
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->name, "Row 13");
  EXPECT_TRUE(log.lastFocus()->state.selected);
  QTest::keyClick(&view, Qt::Key_Up);  // a row already shown
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->name, "Row 12");
  EXPECT_TRUE(log.lastFocus()->state.selected);

  // The list leaves the focus: coming back tells the same row again.
  QLineEdit elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  log.clear();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QCoreApplication::processEvents();
  EXPECT_EQ(log.lastFocusSpoken(), item + "Row 12");
}

// Entered with no current row, any list tells and frames its first row that can be current
// (a header it skips), chosen by Return or Space; where arrows choose, too, not chosen before.
TEST(CollectionViewFocus, AListEnteredWithNoCurrentRowTellsItsFirstRowWhichReturnOrSpaceChooses) {
  installKeyboardConventions();
  for (const bool arrowsOnlyMove : {false, true})
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
      SCOPED_TRACE(std::string(arrowsOnlyMove ? "arrows only move, " : "arrows choose, ") +
                   (key == Qt::Key_Return ? "Return" : "Space"));
      QWidget window;
      auto* before = new QPushButton("Before", &window);
      auto* view = new CollectionView(&window);
      view->setAccessibleName("Rows");
      view->arrowsOnlyMove = arrowsOnlyMove;
      auto* layout = new QVBoxLayout(&window);
      layout->addWidget(before);
      layout->addWidget(view);
      view->registerCell("row", [] { return new ListCell; });
      view->setCellProvider([](CollectionView& v, IndexPath path, const AnyHashable& item) {
        auto* cell = static_cast<ListCell*>(v.dequeueReusableCell("row", path));
        cell->setText("Row " + std::to_string(*item.as<int>()));
        return cell;
      });
      view->shouldSelectItem = [](IndexPath p) { return p.item != 0; };  // a header
      view->keyboardSkips = [](IndexPath p) { return p.item == 0; };
      std::vector<IndexPath> chosen;
      view->didSelectItem = [&](IndexPath p) { chosen.push_back(p); };
      view->applySnapshot(std::make_shared<DiffableSnapshot>(rows(5)));
      window.resize(300, 300);
      window.show();
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      before->setFocus();
      tavrine::test::AccessibleEventLog log;
      QTest::keyClick(&window, Qt::Key_Tab);
      QCoreApplication::processEvents();
      ASSERT_TRUE(view->hasFocus());
      const QString item = QString::number(int(QAccessible::ListItem)) + ' ';
      EXPECT_EQ(log.lastFocusSpoken(), item + "Row 1");
      EXPECT_TRUE(log.lastFocus()->state.focused);
      EXPECT_FALSE(log.lastFocus()->state.selected) << "framed, not chosen by entering";
      EXPECT_EQ(tavrine::test::spokenFocus(), item + "Row 1");
      auto* frame = view->viewport()->findChild<QWidget*>("currentFrame");
      ASSERT_TRUE(frame && frame->isVisible());
      EXPECT_EQ(frame->geometry(), view->cellForItem({0, 1})->geometry());
      EXPECT_TRUE(chosen.empty());
      QTest::keyClick(view, key);
      EXPECT_EQ(chosen, (std::vector<IndexPath>{{0, 1}}));
    }
}

// Where arrows choose but no row is chosen (cards that open on a click, a create card), the list
// entered by Tab still frames and tells its first card, as the first Down does; Return opens it.
TEST(CollectionViewFocus, AListOfCardsThatOpenTellsItsFirstCardWhenEnteredAndReturnOpensIt) {
  installKeyboardConventions();
  struct Card : ListCell {
    int* pressed = nullptr;
    bool pressByKeyboard() override {
      ++*pressed;
      return true;
    }
  };
  int pressed = 0;
  QWidget window;
  auto* before = new QPushButton("Before", &window);
  auto* view = new CollectionView(&window);
  view->setAccessibleName("Members");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(before);
  layout->addWidget(view);
  view->registerCell("card", [&pressed] {
    auto* card = new Card;
    card->pressed = &pressed;
    return card;
  });
  view->setCellProvider([](CollectionView& v, IndexPath path, const AnyHashable& item) {
    auto* cell = static_cast<ListCell*>(v.dequeueReusableCell("card", path));
    cell->setText("Card " + std::to_string(*item.as<int>()));
    return cell;
  });
  view->shouldSelectItem = [](IndexPath) { return false; };
  view->applySnapshot(std::make_shared<DiffableSnapshot>(rows(3)));
  window.resize(300, 300);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  before->setFocus();
  tavrine::test::AccessibleEventLog log;
  QTest::keyClick(&window, Qt::Key_Tab);
  QCoreApplication::processEvents();
  ASSERT_TRUE(view->hasFocus());
  const QString item = QString::number(int(QAccessible::ListItem)) + ' ';
  EXPECT_EQ(log.lastFocusSpoken(), item + "Card 0");
  EXPECT_EQ(tavrine::test::spokenFocus(), item + "Card 0");
  auto* frame = view->viewport()->findChild<QWidget*>("currentFrame");
  ASSERT_TRUE(frame && frame->isVisible());
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(view->indexPathsForSelectedItems().empty());

  // A click on a card the list does not choose makes it the current one all the same, with the
  // list out of the keyboard or in it: the keyboard, gone to what it opened and back, is on it.
  for (const int card : {2, 1}) {
    if (card == 2) before->setFocus();
    QWidget* clicked = view->cellForItem({0, card});
    QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(view->currentIndexPath(), (IndexPath{0, card}));
    EXPECT_EQ(frame->geometry(), clicked->geometry());
    before->setFocus();
    log.clear();
    view->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lastFocusSpoken(), item + "Card " + QString::number(card));
  }
  EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
}

// A screen reader entering a list says what it lists: the name its screen gives it,
// else the title of the screen it makes up; a list with neither is found by the walk.
TEST(CollectionViewName, AListIsNamedByItsScreenElseByTheScreensTitle) {
  installKeyboardConventions();
  auto screen = std::make_shared<ViewController>();
  auto* list = new CollectionView(screen->view());
  screen->view()->resize(300, 200);
  screen->view()->show();
  EXPECT_EQ(tavrine::test::unnamedLists(screen->view()).size(), 1u) << "no title, no name";
  screen->setTitle("Tags");
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(list);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->text(QAccessible::Name), "Tags");
  EXPECT_TRUE(tavrine::test::unnamedLists(screen->view()).isEmpty());
  list->setAccessibleName("Chosen tags");
  EXPECT_EQ(told->text(QAccessible::Name), "Chosen tags");

  // A screen whose title comes later: the heading shown above its list names it meanwhile.
  auto form = std::make_shared<ViewController>();
  auto* column = new QVBoxLayout(form->view());
  auto* heading = new QLabel("Create organization");
  auto* hidden = new QWidget;
  auto* fields = new CollectionView;
  column->addWidget(heading);
  column->addWidget(hidden);
  column->addWidget(fields);
  hidden->hide();
  form->view()->show();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(fields)->text(QAccessible::Name), "Create organization");
}

// An icon button is named by its tooltip until its owner names it: a name given later
// (a reused row's button named for its new record) outlasts the button's next show.
TEST(CollectionViewName, AnIconButtonsOwnNameOutlastsTheNameFromItsTooltip) {
  installKeyboardConventions();
  QWidget row;
  auto* button = new QToolButton(&row);
  button->setToolTip("Delete");
  EXPECT_EQ(button->accessibleName().toStdString(), "Delete");
  button->setAccessibleName("Delete");  // the same, given by its owner too
  button->setAccessibleName("Delete greeting");
  row.show();
  button->hide();
  button->show();
  EXPECT_EQ(button->accessibleName().toStdString(), "Delete greeting");
  button->setToolTip("Remove");
  EXPECT_EQ(button->accessibleName().toStdString(), "Delete greeting");
  // Named by nobody again, it follows its tooltip.
  button->setAccessibleName(QString());
  button->setToolTip("Remove row");
  EXPECT_EQ(button->accessibleName().toStdString(), "Remove row");
  button->setToolTip("Remove line");
  EXPECT_EQ(button->accessibleName().toStdString(), "Remove line");
}

// Rows known as separators only once made (below the shown ones): the arrows pass over them too.
TEST_F(Fixture, ArrowsPassOverRowsThatTurnOutToBeSeparatorsOnceMade) {
  view.arrowsOnlyMove = true;
  view.keyboardSkips = [this](IndexPath p) { return view.cellForItem(p) && p.item % 5 == 4; };
  view.didActivateItem = [](IndexPath) {};
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(40)));
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus();
  for (int i = 0; i < 25; ++i) {
    QTest::keyClick(&view, Qt::Key_Down);
    ASSERT_TRUE(view.currentIndexPath());
    EXPECT_NE(view.currentIndexPath()->item % 5, 4) << "on a separator after " << i + 1 << " Down";
  }
  EXPECT_EQ(view.currentIndexPath()->item, 25 + 25 / 4);
}

// A list of check marks: the current row is told as focused and checkable, Space tells its new checked state.
TEST_F(Fixture, ATickedRowIsToldCheckedAndTheCurrentOneFocused) {
  tavrine::test::AccessibleEventLog log;
  view.allowsMultipleSelection = true;
  view.togglesOnClick = true;
  view.applySnapshot(std::make_shared<DiffableSnapshot>(rows(20)));
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->name, "Row 0") << "entering tells the first row";
  QTest::keyClick(&view, Qt::Key_Down);
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->name, "Row 1");
  EXPECT_TRUE(log.lastFocus()->state.checkable);
  EXPECT_FALSE(log.lastFocus()->state.checked);
  auto* frame = view.viewport()->findChild<QWidget*>("currentFrame");
  ASSERT_TRUE(frame && frame->isVisible()) << "the current row shows where the keyboard is";
  EXPECT_EQ(frame->geometry(), view.cellForItem({0, 1})->geometry());
  log.clear();
  QTest::keyClick(&view, Qt::Key_Space);
  ASSERT_FALSE(log.all().empty());
  EXPECT_EQ(log.all().back().type, QAccessible::StateChanged);
  EXPECT_TRUE(log.all().back().state.checked);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(view.cellForItem({0, 1}))->state().checked);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(view.cellForItem({0, 2}))->state().checked);
  EXPECT_TRUE(frame->isVisible()) << "a ticked current row stays framed";
}

// A form's rows are made only as they scroll into view; Tab still reaches each
// row's field, scrolling it in, and leaves the list after the last one; Backtab walks back.
TEST(CollectionViewFocus, TabWalksIntoRowsNotYetMadeAndOutOfTheListAfterTheLast) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* before = new QLineEdit(&window);
  auto* view = new CollectionView(&window);
  auto* after = new QPushButton("After", &window);
  column->addWidget(before);
  column->addWidget(view);
  column->addWidget(after);
  view->setFixedHeight(120);
  view->tabReachesEveryItem = true;
  struct EditCell : CollectionViewCell {
    QLineEdit* edit = new QLineEdit(this);
    EditCell() { edit->resize(300, 20); }
  };
  view->registerCell("edit", [] { return new EditCell; });
  view->registerCell("plain", [] { return new ListCell; });
  view->setCellProvider([](CollectionView& v, IndexPath p, const AnyHashable& item) -> CollectionViewCell* {
    const int n = *item.as<int>();
    if (n % 5 == 4) return v.dequeueReusableCell("plain", p);  // a row without a control
    auto* cell = static_cast<EditCell*>(v.dequeueReusableCell("edit", p));
    cell->edit->setObjectName(QString::number(n));
    return cell;
  });
  view->applySnapshot(std::make_shared<DiffableSnapshot>(rows(40)));
  window.resize(400, 220);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(QApplication::focusWidget());
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "0") << "Tab into the list goes on to its first field";
  std::vector<int> reached;
  for (int tab = 0; tab < 40 && QApplication::focusWidget() != after; ++tab) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    if (qobject_cast<QLineEdit*>(focus) && focus != before) {
      reached.push_back(focus->objectName().toInt());
      // Shown whole inside the list.
      const QRect shown(focus->mapTo(view->viewport(), QPoint(0, 0)), focus->size());
      EXPECT_TRUE(view->viewport()->rect().contains(shown)) << focus->objectName().toStdString();
    }
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  std::vector<int> every;
  for (int n = 0; n < 40; ++n)
    if (n % 5 != 4) every.push_back(n);
  EXPECT_EQ(reached, every);
  EXPECT_EQ(QApplication::focusWidget(), after);
  QTest::keyClick(after, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "38");
  for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "33") << "over the row without a control";
}


// Rows whose cells are passed over by the arrows (separators, the hint below the rows) are
// never framed nor told, whether the arrows choose, only move, or move in a list that ticks;
// at the last row Down stays there, and each move is told as the focus on the row it lands on.
TEST_F(Fixture, ArrowsPassOverSeparatorsAndHintsInEveryKindOfList) {
  struct Kind {
    const char* name;
    bool onlyMove, ticks;
  };
  for (const Kind kind : {Kind{"choosing", false, false}, Kind{"moving", true, false}, Kind{"ticking", false, true}}) {
    SCOPED_TRACE(kind.name);
    CollectionView list;
    list.resize(400, 240);
    list.registerCell("row", [] { return new ListCell; });
    // Rows 2 and 5 are lines between groups, row 7 a hint below them.
    list.setCellProvider([](CollectionView& v, IndexPath path, const AnyHashable& item) {
      auto* cell = static_cast<ListCell*>(v.dequeueReusableCell("row", path));
      const int i = *item.as<int>();
      cell->passedByArrows = i == 2 || i == 5 || i == 7;
      cell->setText(i == 7 ? "Pick the rows to export" : i == 2 || i == 5 ? "" : "Row " + std::to_string(i));
      return cell;
    });
    list.arrowsOnlyMove = kind.onlyMove;
    list.allowsMultipleSelection = kind.ticks;
    list.togglesOnClick = kind.ticks;
    if (kind.onlyMove) list.didActivateItem = [](IndexPath) {};
    list.applySnapshot(std::make_shared<DiffableSnapshot>(rows(8)));
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    tavrine::test::AccessibleEventLog log;
    list.setFocus();
    QCoreApplication::processEvents();
    std::vector<int> landed;
    for (int i = 0; i < 9; ++i) {
      const auto from = list.currentIndexPath();
      const std::size_t told = log.focusEvents().size();
      QTest::keyClick(&list, i < 7 ? Qt::Key_Down : Qt::Key_Up);
      QCoreApplication::processEvents();
      const auto now = list.currentIndexPath();
      ASSERT_TRUE(now);
      landed.push_back(now->item);
      if (now != from) {
        EXPECT_GT(log.focusEvents().size(), told) << "the move to " << now->item << " is told";
        ASSERT_TRUE(log.lastFocus());
        EXPECT_EQ(log.lastFocus()->object, list.cellForItem(*now));
      }
    }
    for (const auto& t : log.focusEvents())
      for (int passed : {2, 5, 7})
        EXPECT_NE(t.object, list.cellForItem({0, passed})) << "row " << passed << " told";
    // Down from the first row (every list is entered on it), on over the lines, staying at 6; Up back.
    EXPECT_EQ(landed, (std::vector<int>{1, 3, 4, 6, 6, 6, 6, 4, 3}));
  }
}

// Home and End go to the first and last row the arrows stop at (a grid's first and last
// card, past a heading and a closing line, the last one not made yet), told as the focus.
TEST_F(Fixture, HomeAndEndGoToTheFirstAndLastRowInEveryKindOfList) {
  struct Kind {
    const char* name;
    bool onlyMove, ticks;
  };
  for (const Kind kind : {Kind{"choosing", false, false}, Kind{"moving", true, false}, Kind{"ticking", false, true}}) {
    SCOPED_TRACE(kind.name);
    CollectionView list;
    list.resize(400, 240);
    list.registerCell("row", [] { return new ListCell; });
    // Row 0 is a heading, row 60 a line after the cards.
    list.setCellProvider([](CollectionView& v, IndexPath path, const AnyHashable& item) {
      auto* cell = static_cast<ListCell*>(v.dequeueReusableCell("row", path));
      const int i = *item.as<int>();
      cell->passedByArrows = i == 0 || i == 60;
      cell->setText(i == 0 ? "Cards" : i == 60 ? "" : "Card " + std::to_string(i));
      return cell;
    });
    list.setLayoutProvider([](int, const AnyHashable&) { return SectionLayout::tiles(120, 40, 10); });
    list.arrowsOnlyMove = kind.onlyMove;
    list.allowsMultipleSelection = kind.ticks;
    list.togglesOnClick = kind.ticks;
    if (kind.onlyMove) list.didActivateItem = [](IndexPath) {};
    list.applySnapshot(std::make_shared<DiffableSnapshot>(rows(61)));
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    tavrine::test::AccessibleEventLog log;
    list.setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(&list, Qt::Key_Right);
    struct Step {
      Qt::Key key;
      int at;
    };
    for (const Step step : {Step{Qt::Key_End, 59}, Step{Qt::Key_Home, 1}, Step{Qt::Key_End, 59}}) {
      QTest::keyClick(&list, step.key);
      QCoreApplication::processEvents();
      const auto now = list.currentIndexPath();
      ASSERT_TRUE(now) << step.key;
      EXPECT_EQ(now->item, step.at) << step.key;
      ASSERT_TRUE(log.lastFocus());
      EXPECT_EQ(log.lastFocus()->name, QStringLiteral("Card %1").arg(step.at)) << step.key;
      EXPECT_EQ(log.lastFocus()->object, list.cellForItem(*now));
      if (kind.ticks) {
        EXPECT_TRUE(list.indexPathsForSelectedItems().empty()) << "moving ticks nothing";
      }
    }
  }
}
