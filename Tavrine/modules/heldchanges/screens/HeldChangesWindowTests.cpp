// The window of changes asked about, driven as its user does: rows chosen
// with the mouse and with the keys, answers for all, and closing it, which
// answers nothing.
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"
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
  std::map<int64_t, HeldChangesAdapter::Sent> sent;  // by change, until the store tells how it ended
  std::vector<std::string> broughtBack;
  std::shared_ptr<HeldChangesAdapter> adapter;
  QWidget host;
  HeldChangesWindow* window = nullptr;
  // `readOnlyKey`: a key whose texts the member's present role no longer writes.
  explicit Stage(const std::string& deletedKey = {}, const std::string& readOnlyKey = {}) {
    HeldChangeNaming naming;
    naming.nameOf = [](const std::string& id) { return id == "u2" ? std::string("Grace Hopper") : std::string(); };
    naming.dateText = [](const platform::docdb::Timestamp&) { return std::string("03/01/2027 14:23"); };
    naming.keyState = [deletedKey](const std::string& document) {
      return HeldChangeKeyState{true, false, !deletedKey.empty() && document == "projects/p/translationKeys/" + deletedKey};
    };
    naming.mayWrite = [readOnlyKey](const std::string& document, const std::string&) {
      return readOnlyKey.empty() || document != "projects/p/translationKeys/" + readOnlyKey;
    };
    adapter = std::make_shared<HeldChangesAdapter>(
        naming, [this](int64_t id, const HeldWriteAnswer& a, HeldChangesAdapter::Sent done) {
          applied[id] = a;
          sent[id] = std::move(done);
          return true;
        });
    adapter->bringBack = [this](const std::string& document) { broughtBack.push_back(document); };
    adapter->add(change(1, "welcome.title", "Willkommen, offline", "Willkommen"));
    adapter->add(change(2, "start.button", "Los geht's", "Starten"));
    adapter->add(change(3, "quit.button", "Beenden, offline", "Beenden"));
    adapter->add(change(4, "save.button", "Sichern", "Speichern"));
    host.resize(800, 600);
    host.show();
    window = new HeldChangesWindow(adapter, &host);
    adapter->changed = [this] { window->refreshSoon(); };
    window->show();
  }
  // The store tells how every answer out ended.
  void allSent() {
    auto ended = std::exchange(sent, {});
    for (auto& [id, done] : ended) done();
    QCoreApplication::processEvents();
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
  // The answered row left the list; the next one still to answer is selected.
  EXPECT_EQ(table->item(1, 0)->text(), "quit.button");
  EXPECT_EQ(table->currentRow(), 1);
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 1);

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

  // Escape puts the rest off: nothing answered, still listed (the selection let go of first).
  table->clearSelection();
  QTest::keyClick(stage.window, Qt::Key_Escape);
  EXPECT_FALSE(stage.window->isVisible());
  EXPECT_EQ(stage.applied.size(), 2u);
  EXPECT_EQ(stage.adapter->rows().size(), 2u);

  // Shown again where it was, however often it is put off.
  stage.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
  stage.window->move(120, 90);
  const QPoint placed = stage.window->pos();
  stage.window->hide();
  for (int again = 0; again < 3; ++again) {
    stage.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
    EXPECT_EQ(stage.window->pos(), placed) << "shown again " << again + 1 << " times";
    stage.window->hide();
  }

  // Shown again: Return on Keep all mine answers every row left.
  stage.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
  EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1) << "shown again with a row selected";
  EXPECT_TRUE(stage.button("keepMineButton")->isEnabled());
  stage.button("keepAllMineButton")->setFocus();
  QTest::keyClick(stage.button("keepAllMineButton"), Qt::Key_Return);
  EXPECT_EQ(stage.applied.size(), 4u);
  EXPECT_TRUE(stage.applied[1].taken.empty() && stage.applied[4].taken.empty());
  QCoreApplication::processEvents();
  EXPECT_TRUE(stage.window->isVisible()) << "open until the store has taken the answers";
  EXPECT_EQ(stage.window->findChild<QLabel*>("heldChangesTitle")->text(), "Sending your answers...");
  // Nothing is left to choose: the window does not ask for it over an empty list.
  EXPECT_FALSE(stage.window->findChild<QLabel*>("heldChangesExplanation")->text().contains("Choose"));
  EXPECT_FALSE(table->isVisible());

  // One kept text met a newer one again: asked anew before its end is heard, the window stays.
  stage.adapter->add(change(5, "save.button", "Sichern", "Speichern!"));
  stage.allSent();
  ASSERT_TRUE(stage.window->isVisible());
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 3)->text(), QString::fromUtf8("\u201cSpeichern!\u201d, by Grace Hopper, 03/01/2027 14:23"));
  stage.clickRow(0);
  stage.click(stage.button("takeTheirsButton"));
  EXPECT_TRUE(stage.window->isVisible());
  stage.allSent();
  EXPECT_FALSE(stage.window->isVisible()) << "nothing left to answer or to send";
}

// Keep mine on a key deleted since says so and asks: brought back with the
// text kept, or left deleted (theirs taken); Escape chooses nothing.
// A text the member's role no longer writes says so, and Keep mine is off for it.
TEST(HeldChangesWindow, ATextTheRoleNoLongerWritesCanOnlyBeGivenUp) {
  Stage stage({}, "start.button");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
  auto* table = stage.window->table();
  ASSERT_EQ(table->rowCount(), 4);
  EXPECT_NE(table->item(1, 2)->text().indexOf("yours no longer to change"), -1) << table->item(1, 2)->text().toStdString();
  EXPECT_EQ(table->item(0, 2)->text().indexOf("no longer"), -1);
  stage.clickRow(1);
  tavrine::test::saveScreenshot(*stage.window, "held-changes-no-longer-yours.png");
  EXPECT_FALSE(stage.button("keepMineButton")->isEnabled());
  EXPECT_TRUE(stage.button("takeTheirsButton")->isEnabled());
  EXPECT_TRUE(stage.button("keepAllMineButton")->isEnabled()) << "the other rows can still be kept";
  stage.clickRow(0);
  EXPECT_TRUE(stage.button("keepMineButton")->isEnabled());
  stage.clickRow(1);
  stage.click(stage.button("takeTheirsButton"));
  ASSERT_TRUE(stage.applied.count(2));
  EXPECT_FALSE(stage.applied[2].taken.empty()) << "theirs taken";
}

// A range answered first keeps its answer through Keep all mine, which
// answers only the rows still listed; the rows answered leave the list at
// once, and the window shows the others as they were.
TEST(HeldChangesWindow, KeepAllMineAnswersOnlyTheRowsStillListed) {
  Stage stage;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
  auto* table = stage.window->table();
  QTableWidgetItem* untouched = table->item(3, 0);
  stage.clickRow(0);
  const QRect second = table->visualRect(table->model()->index(1, 2));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, second.center());
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 2);
  stage.click(stage.button("takeTheirsButton"));
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), "quit.button");
  EXPECT_EQ(table->item(1, 0), untouched) << "a row not answered is not made again";
  EXPECT_EQ(stage.window->findChild<QLabel*>("heldChangesTitle")->text(), "2 of your changes meet newer ones");
  stage.click(stage.button("keepAllMineButton"));
  ASSERT_EQ(stage.applied.size(), 4u);
  EXPECT_FALSE(stage.applied[1].taken.empty()) << "taken before: still theirs";
  EXPECT_FALSE(stage.applied[2].taken.empty()) << "taken before: still theirs";
  EXPECT_TRUE(stage.applied[3].taken.empty());
  EXPECT_TRUE(stage.applied[4].taken.empty());
}

// Keep all mine over a deleted key's text the role no longer writes: that
// row is skipped without a question, and stays to be given up.
TEST(HeldChangesWindow, KeepAllMineSkipsADeletedKeysTextTheRoleNoLongerWrites) {
  Stage stage("start.button", "start.button");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
  stage.click(stage.button("keepAllMineButton"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(stage.window->findChild<QMessageBox*>("heldChangeKeyDeleted")) << "nothing to ask";
  EXPECT_EQ(stage.applied.size(), 3u);
  EXPECT_FALSE(stage.applied.count(2));
  EXPECT_TRUE(stage.broughtBack.empty());
  ASSERT_EQ(stage.window->table()->rowCount(), 1);
  EXPECT_EQ(stage.window->table()->item(0, 0)->text(), "start.button");
  EXPECT_FALSE(stage.button("keepAllMineButton")->isEnabled());
  tavrine::test::saveScreenshot(*stage.window, "held-changes-one-left.png");
}

TEST(HeldChangesWindow, KeepingATextOfAKeyDeletedSinceAsksWhetherToBringItBack) {
  struct Case {
    const char* button;  // in the question; null: Escape
    bool kept, broughtBack;
  };
  for (const Case c : {Case{"bringBackButton", true, true}, Case{"leaveDeletedButton", false, false},
                       Case{nullptr, false, false}}) {
    SCOPED_TRACE(c.button ? c.button : "Escape");
    Stage stage("start.button");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.window));
    EXPECT_TRUE(stage.window->table()->item(1, 3)->text().startsWith("Key deleted since: "));
    stage.clickRow(1);
    stage.click(stage.button("keepMineButton"));
    QMessageBox* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = stage.window->findChild<QMessageBox*>("heldChangeKeyDeleted")) && question->isVisible(); }));
    EXPECT_EQ(question->text(), QString::fromUtf8("The key \u201cstart.button\u201d was deleted after you changed it."));
    EXPECT_TRUE(stage.applied.empty()) << "nothing answered while asked";
    if (c.button && std::string(c.button) == "bringBackButton") tavrine::test::saveScreenshot(*question, "held-changes-key-deleted.png");
    if (c.button) {
      auto* button = question->findChild<QPushButton*>(c.button);
      ASSERT_TRUE(button);
      stage.click(button);
    } else {
      QTest::keyClick(question, Qt::Key_Escape);
    }
    QCoreApplication::processEvents();
    if (!c.button) {
      EXPECT_TRUE(stage.applied.empty());
      EXPECT_EQ(stage.window->table()->rowCount(), 4);
      continue;
    }
    ASSERT_TRUE(stage.applied.count(2));
    EXPECT_EQ(stage.applied[2].taken.empty(), c.kept);
    EXPECT_EQ(stage.broughtBack, c.broughtBack ? std::vector<std::string>{"projects/p/translationKeys/start.button"}
                                               : std::vector<std::string>{});
    EXPECT_EQ(stage.window->table()->rowCount(), 3);
  }
}

}  // namespace
}  // namespace tavrine
