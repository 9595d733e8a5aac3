// Many changes that met newer ones: a colleague cut off from the team server
// saves 500 German texts that the owner meanwhile writes over. Back online,
// the colleague's program asks once, in one window listing every change;
// closing it and quitting answers nothing (the owner's texts stand, the
// colleague's are kept and asked about again at the next start); each answer,
// row by row or all at once, applies to exactly its row.

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QMenu>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/WriteBatch.h"

namespace tavrine {
// Named: the team road's files share one unity source.
namespace held_road {

namespace docdb = platform::docdb;
using e2e::eventually;

constexpr int kChanges = 500;

std::string bulkName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "bulk_%04d", i);
  return name;
}

// The window of changes asked about, open in this process.
HeldChangesWindow* heldChangesWindow() { return qobject_cast<HeldChangesWindow*>(e2e::heldChangesWindow()); }

// The German value of a stored key: its text and who last changed it.
std::pair<std::string, std::string> germanOf(const docdb::Map& key) {
  auto values = key.find("translations");
  if (values == key.end() || !values->second.ifMap()) return {};
  auto value = values->second.mapValue().find("de|~|other");
  if (value == values->second.mapValue().end() || !value->second.ifMap()) return {};
  const auto& v = value->second.mapValue();
  auto text = v.find("phrase"), by = v.find("modifiedBy");
  return {text != v.end() && text->second.ifString() ? text->second.stringValue() : std::string(),
          by != v.end() && by->second.ifString() ? by->second.stringValue() : std::string()};
}

// Any text on screen in `program`'s windows that holds `part`.
bool onScreenText(e2e::RoadProgram& program, const QString& part) {
  for (auto* label : program.widgets<QLabel>())
    if (label->text().contains(part)) return true;
  return false;
}

// The row of `key` in the window, -1 when it is not listed.
int rowOf(HeldChangesWindow* window, const std::string& key) {
  for (int r = 0; window && r < window->table()->rowCount(); ++r)
    if (window->table()->item(r, 0)->text().toStdString() == key) return r;
  return -1;
}

// The key's German text written over by `by`, as a member's editor saves it: text, writer, time.
void writeGermanAs(e2e::RoadProgram& program, const std::string& path, const std::string& text, const std::string& by,
                   bool deleted = false) {
  docdb::Map over = e2e::withValueBy(docdb::Map(), "de|~|other", text, by);
  if (deleted) over["isDeleted"] = true;
  auto done = std::make_shared<e2e::Reply<docdb::Status>>();
  program.db->document(path).setData(std::move(over), true, [done](const docdb::Status& s) { done->set(s); });
  ROAD_STEP(eventually([&] { return done->has_value(); }, 60));
  ASSERT_TRUE(done->value().ok()) << done->value().toString();
}

}  // namespace held_road

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadHeldChanges : public TeamRoad {};

TEST_F(TeamRoadHeldChanges, FiveHundredChangesAreAskedInOneWindowKeptUntilAnsweredAndEachAnswerIsItsRows) {
  using namespace held_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  e2e::RoadRelay relay(server->port());
  ASSERT_NO_FATAL_FAILURE(colleagueBehind(relay));
  const std::string keysPath = "projects/" + projectId + "/translationKeys";

  // --- The owner adds 500 keys with a German text each, from one the import made.
  const auto imported = e2e::serverDocuments(*owner->db, keysPath);
  ROAD_STEP(!imported.empty());
  const docdb::Map model = imported.front().data();
  for (int from = 0; from < kChanges; from += 250) {
    auto batch = owner->db->batch();
    for (int i = from; i < from + 250; ++i) {
      docdb::Map key = e2e::withValue(model, "de|~|other", "Vorher " + std::to_string(i));
      key["id"] = bulkName(i);
      batch.setData(owner->db->document(keysPath + "/" + bulkName(i)), std::move(key));
    }
    auto done = std::make_shared<e2e::Reply<docdb::Status>>();
    batch.commit([done](const docdb::Status& s) { done->set(s); });
    ROAD_STEP(eventually([&] { return done->has_value(); }, 60));
    ASSERT_TRUE(done->value().ok()) << done->value().toString();
  }

  // --- The colleague's program loads them, as its key editor does, and is cut off.
  std::map<std::string, TranslationKeyViewModel> loaded;
  ROAD_STEP(eventually([&] {
    KeyConversionContext context;
    context.languageProvider = &LanguageProviderImpl::shared();
    for (const auto& doc : e2e::serverDocuments(*colleague->db, keysPath)) {
      if (doc.documentID().rfind("bulk_", 0) != 0) continue;
      auto key = TranslationKeyDbModel::initFromDictionary(doc.data()).toViewModel(context);
      key.id = doc.documentID();
      key.projectId = projectId;
      loaded.insert_or_assign(doc.documentID(), std::move(key));
    }
    return loaded.size() == size_t(kChanges);
  }, 60));
  relay.cut();
  auto provider = colleague->factory->translationKeyProvider2();
  std::vector<platform::rx::Disposable> saves;
  for (auto& [id, key] : loaded) {
    TranslationKeyViewModel edited = key;
    auto it = edited.translationValues.find("de|~|other");
    ASSERT_NE(it, edited.translationValues.end());
    it->second = it->second.withPlainPhrase("Offline " + id, TranslationProvidedBy::human, colleagueUserId);
    edited.modifiedDate = docdb::Timestamp::now();  // as the editor dates a save
    provider->expectEdit(edited, key);
    saves.push_back(provider->save(edited).subscribe([](const TranslationKeyViewModel&) {}, [](std::exception_ptr) {}));
  }
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() >= size_t(kChanges); }, 120));

  // --- The owner writes over every one of them meanwhile.
  for (int from = 0; from < kChanges; from += 250) {
    auto batch = owner->db->batch();
    for (int i = from; i < from + 250; ++i) {
      docdb::Map over = e2e::withValue(docdb::Map(), "de|~|other", "Chefin " + bulkName(i));
      auto values = over["translations"].mapValue();
      auto value = values["de|~|other"].mapValue();
      value["modifiedBy"] = ownerUserId;
      values["de|~|other"] = docdb::Value(std::move(value));
      over["translations"] = docdb::Value(std::move(values));
      batch.setData(owner->db->document(keysPath + "/" + bulkName(i)), std::move(over), true);
    }
    auto done = std::make_shared<e2e::Reply<docdb::Status>>();
    batch.commit([done](const docdb::Status& s) { done->set(s); });
    ROAD_STEP(eventually([&] { return done->has_value(); }, 60));
    ASSERT_TRUE(done->value().ok()) << done->value().toString();
  }

  // --- Back online: one window lists all 500.
  colleague->activate();
  relay.restore();
  HeldChangesWindow* window = nullptr;
  auto listed = [&](int rows) {
    return eventually([&] { return (window = heldChangesWindow()) && window->table()->rowCount() == rows; }, 180);
  };
  if (!listed(kChanges)) {
    std::set<std::string> shown;
    for (int r = 0; window && r < window->table()->rowCount(); ++r) shown.insert(window->table()->item(r, 0)->text().toStdString());
    std::string missing;
    for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath))
      if (doc.documentID().rfind("bulk_", 0) == 0 && !shown.count(doc.documentID())) {
        const auto [text, by] = germanOf(doc.data());
        missing += doc.documentID() + ": " + text + " by " + (by == ownerUserId ? "owner" : by == colleagueUserId ? "colleague" : by) + "\n";
      }
    FAIL() << shown.size() << " rows; held " << colleague->db->heldWriteConflicts().size() << ", pending "
           << colleague->db->pendingWriteCount() << "; not listed:\n" << missing;
  }
  EXPECT_EQ(colleague->db->pendingWriteCount(), 0u);
  pictures.take("colleague-500-changes-meet-newer", window);
  EXPECT_FALSE(onScreenText(*colleague, "did not save")) << "no refusal told beside the question";
  EXPECT_FALSE(onScreenText(*colleague, "projects/")) << "no document path on screen";
  std::vector<QWidget*> others;
  for (auto* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == "heldChangeConflict") others.push_back(w);
  EXPECT_TRUE(others.empty()) << "no window of its own per change";

  // --- Escape puts it off; the program quits and starts again: asked again, nothing lost.
  QTest::keyClick(window, Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return heldChangesWindow() == nullptr; }));
  auto stored = [&] {
    std::map<std::string, std::pair<std::string, std::string>> texts;
    for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath))
      if (doc.documentID().rfind("bulk_", 0) == 0) texts[doc.documentID()] = germanOf(doc.data());
    return texts;
  };
  for (const auto& [id, text] : stored()) ASSERT_EQ(text.first, "Chefin " + id) << "theirs stands while put off";
  ASSERT_NO_FATAL_FAILURE(startAgain(colleague, "colleague"));
  ROAD_STEP(colleague->centerIs<HomeViewController>(90));
  colleague->activate();
  ROAD_STEP(listed(kChanges)) << "asked again at the next start";

  // --- Answered: rows one by one with the mouse, a range of rows, then all the rest.
  std::map<std::string, bool> kept;  // by key, as chosen
  auto table = [&] { return window->table(); };
  auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
    table()->scrollToItem(table()->item(row, 0));
    const QRect cell = table()->visualRect(table()->model()->index(row, 2));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, cell.center());
  };
  auto click = [&](const char* name) {
    auto* button = window->findChild<QPushButton*>(name);
    ASSERT_TRUE(button && button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  };
  // By key kept: the clock just before and just after the click that kept it.
  std::map<std::string, std::pair<docdb::Timestamp, docdb::Timestamp>> keptWhile;
  for (int round = 0; round < 30; ++round) {
    const int row = (round * 7) % table()->rowCount();
    const std::string key = table()->item(row, 0)->text().toStdString();
    clickRow(row);
    const bool keep = round % 3 != 1;
    const auto before = docdb::Timestamp::now();
    ASSERT_NO_FATAL_FAILURE(click(keep ? "keepMineButton" : "takeTheirsButton"));
    if (keep) keptWhile[key] = {before, docdb::Timestamp::now()};
    kept[key] = keep;
    ASSERT_EQ(table()->rowCount(), kChanges - round - 1);
  }
  clickRow(10);
  clickRow(109, Qt::ShiftModifier);
  for (int row = 10; row < 110; ++row) kept[table()->item(row, 0)->text().toStdString()] = false;
  ASSERT_NO_FATAL_FAILURE(click("takeTheirsButton"));
  ROAD_STEP(table()->rowCount() == kChanges - 130);
  // The row after the range is selected: the next one still to answer.
  EXPECT_EQ(table()->currentRow(), 10);
  ASSERT_EQ(table()->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table()->selectionModel()->selectedRows().front().row(), 10);
  std::vector<std::string> restKept;
  for (int row = 0; row < table()->rowCount(); ++row) restKept.push_back(table()->item(row, 0)->text().toStdString());
  const auto allBefore = docdb::Timestamp::now();
  ASSERT_NO_FATAL_FAILURE(click("keepAllMineButton"));
  const auto allAfter = docdb::Timestamp::now();
  for (const auto& key : restKept) {
    kept[key] = true;
    keptWhile[key] = {allBefore, allAfter};
  }
  ROAD_STEP(eventually([&] { return heldChangesWindow() == nullptr; }));
  ASSERT_EQ(kept.size(), size_t(kChanges));

  // --- The server holds exactly what was chosen, under the name of its writer.
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() == 0; }, 120));
  std::map<std::string, std::pair<std::string, std::string>> texts;
  ROAD_STEP(eventually([&] {
    texts = stored();
    for (const auto& [id, keep] : kept)
      if (texts[id].first != (keep ? "Offline " + id : "Chefin " + id)) return false;
    return true;
  }, 60));
  int wrong = 0;
  for (const auto& [id, keep] : kept) {
    const auto& [text, by] = texts[id];
    const std::string want = keep ? "Offline " + id : "Chefin " + id;
    if (text != want || by != (keep ? colleagueUserId : ownerUserId)) {
      if (++wrong < 10) ADD_FAILURE() << id << ": " << text << " by " << by << ", chosen " << (keep ? "mine" : "theirs");
    }
  }
  EXPECT_EQ(wrong, 0);
  // A text kept is dated at the click that kept it, not at the offline edit: the newest text
  // carries the newest date, the value's and the key's own.
  int misdated = 0;
  for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath)) {
    const auto chosen = keptWhile.find(doc.documentID());
    if (chosen == keptWhile.end()) continue;
    const auto& [before, after] = chosen->second;
    const docdb::Map& key = doc.data();
    const auto& value = key.at("translations").mapValue().at("de|~|other").mapValue();
    for (const auto* stamp : {&value, &key}) {
      const auto date = stamp->find("modifiedDate");
      const bool within = date != stamp->end() && date->second.type() == docdb::Value::Type::Timestamp &&
                          date->second.timestampValue().seconds() >= before.seconds() &&
                          date->second.timestampValue().seconds() <= after.seconds();
      if (!within && ++misdated < 10)
        ADD_FAILURE() << doc.documentID() << (stamp == &key ? ": the key's" : ": the value's") << " date "
                      << (date == stamp->end() ? std::string("missing") : date->second.toString())
                      << ", kept between " << before.seconds() << " and " << after.seconds() << " s";
    }
  }
  EXPECT_EQ(misdated, 0);
  EXPECT_TRUE(colleague->db->heldWriteConflicts().empty());
}

}  // namespace tavrine

namespace tavrine {

// Three of the colleague's offline texts meet the owner's newer ones, one of
// a key the owner deleted. The open window follows what the owner saves
// next; put off, a banner and the Window menu say how many wait and bring
// it back; a Keep mine the server refuses (the owner saved again while the
// colleague was cut off) keeps the window open with that row until it is
// answered; the server holds what was chosen.
TEST_F(TeamRoadHeldChanges, ARowFollowsItsValueAndTheWindowStaysUntilEveryRowIsAnswered) {
  using namespace held_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  e2e::RoadRelay relay(server->port());
  ASSERT_NO_FATAL_FAILURE(colleagueBehind(relay));
  const std::string keysPath = "projects/" + projectId + "/translationKeys";

  // --- Three keys get a German text from the owner; the colleague's program loads them, as its
  // editor does, and is cut off; it saves all three.
  std::vector<std::string> ids;
  for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath))
    if (ids.size() < 3) ids.push_back(doc.documentID());
  ROAD_STEP(ids.size() == 3);
  for (const auto& id : ids)
    ASSERT_NO_FATAL_FAILURE(writeGermanAs(*owner, keysPath + "/" + id, "Vorher " + id, ownerUserId));
  std::vector<std::pair<std::string, TranslationKeyViewModel>> loaded;
  ROAD_STEP(eventually([&] {
    loaded.clear();
    KeyConversionContext context;
    context.languageProvider = &LanguageProviderImpl::shared();
    for (const auto& doc : e2e::serverDocuments(*colleague->db, keysPath)) {
      if (std::find(ids.begin(), ids.end(), doc.documentID()) == ids.end()) continue;
      auto key = TranslationKeyDbModel::initFromDictionary(doc.data()).toViewModel(context);
      if (!key.translationValues.count("de|~|other")) continue;
      key.id = doc.documentID();
      key.projectId = projectId;
      loaded.emplace_back(doc.documentID(), std::move(key));
    }
    return loaded.size() == 3;
  }, 60));
  const std::string a = loaded[0].first, b = loaded[1].first, c = loaded[2].first;
  auto path = [&](const std::string& id) { return keysPath + "/" + id; };
  relay.cut();
  auto provider = colleague->factory->translationKeyProvider2();
  std::vector<platform::rx::Disposable> saves;
  for (auto& [id, key] : loaded) {
    TranslationKeyViewModel edited = key;
    edited.translationValues.at("de|~|other") = edited.translationValues.at("de|~|other").withPlainPhrase(
        "Offline " + id, TranslationProvidedBy::human, colleagueUserId);
    edited.modifiedDate = docdb::Timestamp::now();
    provider->expectEdit(edited, key);
    saves.push_back(provider->save(edited).subscribe([](const TranslationKeyViewModel&) {}, [](std::exception_ptr) {}));
  }
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() >= 3; }, 60));
  // The owner writes over all three, and deletes the third key.
  for (const auto& id : {a, b, c}) ASSERT_NO_FATAL_FAILURE(writeGermanAs(*owner, path(id), "Chefin " + id, ownerUserId, id == c));

  // --- Back online: one window of three rows; the deleted key's row says so.
  colleague->activate();
  relay.restore();
  QPointer<HeldChangesWindow> window;
  ROAD_STEP(eventually([&] { return (window = heldChangesWindow()) && window->table()->rowCount() == 3; }, 90))
      << e2e::heldChangesAsked(window).toStdString();
  ROAD_STEP(eventually([&] {
    const int row = rowOf(window, c);
    return row >= 0 && window->table()->item(row, 3)->text().startsWith("Key deleted since: ");
  }, 30)) << e2e::heldChangesAsked(window).toStdString();

  // --- The owner saves a newer text under the open window: its row shows it, by whom, when.
  ASSERT_NO_FATAL_FAILURE(writeGermanAs(*owner, path(a), "Chefin, neuer " + a, ownerUserId));
  const QString newer = QString::fromUtf8("\u201cChefin, neuer ") + QString::fromStdString(a) + QString::fromUtf8("\u201d, by Grace Hopper, ");
  ROAD_STEP(eventually([&] {
    const int row = rowOf(window, a);
    return row >= 0 && window->table()->item(row, 3)->text().startsWith(newer);
  }, 30)) << e2e::heldChangesAsked(window).toStdString();
  pictures.take("colleague-row-follows-newer", window);

  // --- Escape puts it off: the banner says how many and brings it back; so does the Window menu.
  QTest::keyClick(window, Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return heldChangesWindow() == nullptr; }));
  QToolBar* banner = colleague->window->heldChangesBanner();
  ROAD_STEP(eventually([&] { return banner->isVisible(); }, 5));
  auto* bannerText = banner->findChild<QLabel*>("heldChangesText");
  EXPECT_EQ(bannerText->text(), "3 of your changes meet newer ones and wait for your answer.");
  colleague->shot("held-changes-banner");
  auto* answerNow = banner->findChild<QPushButton*>("heldChangesAnswer");
  QTest::mouseClick(answerNow, Qt::LeftButton, {}, answerNow->rect().center());
  ROAD_STEP(eventually([&] { return (window = heldChangesWindow()) != nullptr; }, 10)) << "back from the banner";
  ROAD_STEP(eventually([&] { return !banner->isVisible(); }, 5));
  QTest::keyClick(window, Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return heldChangesWindow() == nullptr; }));
  auto* menuEntry = colleague->window->findChild<QAction*>("heldChangesAction");
  ROAD_STEP(menuEntry);
  auto* windowMenu = qobject_cast<QMenu*>(menuEntry->parent());
  ROAD_STEP(windowMenu);
  emit windowMenu->aboutToShow();
  EXPECT_TRUE(menuEntry->isEnabled());
  EXPECT_EQ(menuEntry->text(), "Changes That Meet Newer Ones (3)...");
  menuEntry->trigger();
  ROAD_STEP(eventually([&] { return (window = heldChangesWindow()) != nullptr; }, 10)) << "back from the menu";

  // --- Cut off again, the owner saves b anew; Keep all mine, the deleted key left deleted.
  relay.cut();
  ASSERT_NO_FATAL_FAILURE(writeGermanAs(*owner, path(b), "Chefin, zuletzt " + b, ownerUserId));
  auto click = [&](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
  ROAD_STEP(window) << "the window from the menu stays";
  click(window->findChild<QPushButton*>("keepAllMineButton"));
  QMessageBox* deleted = nullptr;
  ROAD_STEP(eventually([&] { return (deleted = window->findChild<QMessageBox*>("heldChangeKeyDeleted")) && deleted->isVisible(); }));
  EXPECT_EQ(deleted->text(), QString::fromUtf8("The key \u201c") + QString::fromStdString(c) +
                                 QString::fromUtf8("\u201d was deleted after you changed it."));
  pictures.take("colleague-keep-mine-of-a-deleted-key", deleted);
  click(deleted->findChild<QPushButton*>("leaveDeletedButton"));
  QTest::qWait(1500);
  ROAD_STEP(window && heldChangesWindow() == window) << "open while the answers wait to go out";
  relay.restore();
  // b's Keep mine met the owner's newer text: the window stays, with that row alone, showing it.
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() == 0 && window->table()->rowCount() == 1; }, 90))
      << e2e::heldChangesAsked(window).toStdString();
  ROAD_STEP(window && heldChangesWindow() == window);
  EXPECT_EQ(rowOf(window, b), 0);
  EXPECT_TRUE(window->table()->item(0, 3)->text().contains(QString::fromStdString("Chefin, zuletzt " + b)))
      << e2e::heldChangesAsked(window).toStdString();
  ROAD_STEP(eventually([&] { return e2e::phraseOf(e2e::keyOnServer(*owner->db, path(a)), "de|~|other") == "Offline " + a; }, 60));
  EXPECT_EQ(e2e::phraseOf(e2e::keyOnServer(*owner->db, path(b)), "de|~|other"), "Chefin, zuletzt " + b) << "not replaced unseen";
  const auto deletedKey = e2e::keyOnServer(*owner->db, path(c));
  EXPECT_EQ(e2e::phraseOf(deletedKey, "de|~|other"), "Chefin " + c) << "nothing written into the deleted key";
  EXPECT_TRUE(deletedKey.count("isDeleted") && deletedKey.at("isDeleted") == docdb::Value(true));

  // --- Kept now, over the text it shows: stored, and the window goes.
  ASSERT_NO_FATAL_FAILURE(e2e::answerHeldChange(window, 0, "keepMineButton"));
  ROAD_STEP(eventually([&] { return e2e::phraseOf(e2e::keyOnServer(*owner->db, path(b)), "de|~|other") == "Offline " + b; }, 60));
  ROAD_STEP(eventually([&] { return heldChangesWindow() == nullptr; }, 30));
  EXPECT_FALSE(banner->isVisible());
  EXPECT_TRUE(colleague->db->heldWriteConflicts().empty());
}

}  // namespace tavrine
