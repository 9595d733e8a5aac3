// The window of changes asked about, driven as its user does: rows chosen
// with the mouse and with the keys, answers for all, and closing it, which
// answers nothing.
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "Tavrine/modules/heldchanges/HeldChangesAdapter.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::HeldWriteAnswer;
using platform::docdb::HeldWriteConflict;
using platform::docdb::Value;

HeldWriteConflict change(int64_t id, const std::string& key, const std::string& mine, const std::string& theirs) {
  const std::string doc = "projects/p/translationKeys/" + key;
  return {id, {{doc, "translations.de|~|other.phrase", Value(mine), Value(theirs)},
               {doc, "translations.de|~|other.modifiedBy", Value("me"), Value("u2")},
               {doc, "translations.de|~|other.modifiedDate", Value(platform::docdb::Timestamp(1, 0)),
                Value(platform::docdb::Timestamp(2, 0))}}};
}

struct Stage {
  std::map<int64_t, HeldWriteAnswer> applied;
  std::shared_ptr<HeldChangesAdapter> adapter;
  QWidget host;
  HeldChangesWindow* window = nullptr;
  Stage() {
    HeldChangeNaming naming;
    naming.nameOf = [](const std::string& id) { return id == "u2" ? std::string("Grace Hopper") : std::string(); };
    naming.dateText = [](const platform::docdb::Timestamp&) { return std::string("03/01/2027 14:23"); };
    adapter = std::make_shared<HeldChangesAdapter>(naming, [this](int64_t id, const HeldWriteAnswer& a) {
      applied[id] = a;
      return true;
    });
    adapter->add(change(1, "welcome.title", "Willkommen, offline", "Willkommen"));
    adapter->add(change(2, "start.button", "Los geht's", "Starten"));
    adapter->add(change(3, "quit.button", "Beenden, offline", "Beenden"));
    adapter->add(change(4, "save.button", "Sichern", "Speichern"));
    host.resize(800, 600);
    host.show();
    window = new HeldChangesWindow(adapter, &host);
    window->show();
  }
  ~Stage() { delete window; }
  QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
  void click(QWidget* w) const { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
  void clickRow(int row) const {
    const QRect cell = window->table()->visualRect(window->table()->model()->index(row, 2));
    QTest::mouseClick(window->table()->viewport(), Qt::LeftButton, {}, cell.center());
  }
};

TEST(HeldChangesWindow, EachRowIsAnsweredByMouseOrKeysAndClosingAnswersNothing) {
  Stage stage;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
  auto* table = stage.window->table();
  EXPECT_LE(stage.window->width(), 800);
  EXPECT_LE(stage.window->height(), 600);
  EXPECT_FALSE(table->accessibleName().isEmpty());
  ASSERT_EQ(table->rowCount(), 4);
  EXPECT_EQ(table->item(0, 0)->text(), "welcome.title");
  EXPECT_EQ(table->item(0, 1)->text(), "German");
  EXPECT_EQ(table->item(0, 2)->text(), QString::fromUtf8("\u201cWillkommen, offline\u201d"));
  EXPECT_EQ(table->item(0, 3)->text(), QString::fromUtf8("\u201cWillkommen\u201d, by Grace Hopper, 03/01/2027 14:23"));
  for (const char* name : {"keepMineButton", "takeTheirsButton", "keepAllMineButton", "takeAllTheirsButton", "laterButton"}) {
    ASSERT_TRUE(stage.button(name)) << name;
    EXPECT_FALSE(stage.button(name)->accessibleName().isEmpty()) << name;
  }
  tavrine::test::saveScreenshot(*stage.window, "held-changes.png");

  // The mouse: the second row, then Keep mine.
  stage.clickRow(1);
  stage.click(stage.button("keepMineButton"));
  ASSERT_EQ(stage.applied.size(), 1u);
  ASSERT_TRUE(stage.applied.count(2));
  EXPECT_TRUE(stage.applied[2].taken.empty());
  ASSERT_EQ(table->rowCount(), 3);
  // The first row left is selected, not the one that took the answered row's place.
  EXPECT_EQ(table->currentRow(), 0);
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 0);

  // The keys: into the list, Down moves only, Tab to Take theirs, Space chooses.
  table->setFocus();
  table->setCurrentCell(0, 0);
  QTest::keyClick(table, Qt::Key_Down);
  EXPECT_EQ(table->currentRow(), 1);
  QTest::keyClick(table, Qt::Key_Return);
  EXPECT_EQ(stage.applied.size(), 1u) << "Return in the list chooses nothing";
  QStringList passed;
  ASSERT_TRUE(tavrine::test::tabUntil(*stage.window, [&] { return stage.button("takeTheirsButton")->hasFocus(); }, 6, passed))
      << passed.join(", ").toStdString();
  QTest::keyClick(stage.button("takeTheirsButton"), Qt::Key_Space);
  ASSERT_TRUE(stage.applied.count(3)) << "the row under the cursor, the third change";
  EXPECT_EQ(stage.applied[3].taken.size(), 3u) << "the value whole: its text and stamps";
  ASSERT_EQ(table->rowCount(), 2);

  // Escape puts the rest off: nothing answered, still listed.
  QTest::keyClick(stage.window, Qt::Key_Escape);
  EXPECT_FALSE(stage.window->isVisible());
  EXPECT_EQ(stage.applied.size(), 2u);
  EXPECT_EQ(stage.adapter->rows().size(), 2u);

  // Shown again: Return on Keep all mine answers every row left.
  stage.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
  stage.button("keepAllMineButton")->setFocus();
  QTest::keyClick(stage.button("keepAllMineButton"), Qt::Key_Return);
  EXPECT_EQ(stage.applied.size(), 4u);
  EXPECT_TRUE(stage.applied[1].taken.empty() && stage.applied[4].taken.empty());
  EXPECT_FALSE(stage.window->isVisible()) << "nothing left to answer";
}

}  // namespace
}  // namespace tavrine
