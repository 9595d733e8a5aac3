// The feed of a store's changes that meet newer ones, over a real store and
// its window: what the window shows first, and what a deleted project drops.
#include "Tavrine/modules/heldchanges/HeldChangesFeed.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindowView.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/BannerPresenter.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::Database;
using platform::docdb::Source;

void waitForPendingWrites(Database& db) {
  std::promise<void> done;
  db.waitForPendingWrites([&](const platform::docdb::Status&) { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// Whether the backend has the document (read through another client).
bool onBackend(Database& db, const std::string& path) {
  std::promise<bool> found;
  db.document(path).getDocument(Source::Server, [&](const platform::docdb::DocumentSnapshot& d, const platform::docdb::Status& st) {
    found.set_value(st.ok() && d.exists());
  });
  return found.get_future().get();
}

// The names of the accounts from their records on the backend, one read after another, as the program reads them.
void readNames(const std::weak_ptr<Database>& weak, std::vector<std::string> ids, std::map<std::string, std::string> names,
               HeldChangesFeed::NamesRead done) {
  auto db = weak.lock();
  if (ids.empty() || !db) {
    done(std::move(names));
    return;
  }
  const std::string id = ids.back();
  ids.pop_back();
  db->document("users/" + id).getDocument(
      Source::Server, [weak, id, ids, names, done](const platform::docdb::DocumentSnapshot& d,
                                                  const platform::docdb::Status& st) mutable {
        if (st.ok() && d.exists()) {
          auto text = [&](const char* field) {
            auto value = d.get(field);
            return value && value->ifString() ? *value->ifString() : std::string();
          };
          names[id] = text("firstName") + " " + text("lastName");
        }
        readNames(weak, std::move(ids), std::move(names), std::move(done));
      });
}

// Alice's store on `backend`, its held changes fed to their window.
std::shared_ptr<Database> openFed(const std::filesystem::path& dir,
                                  const std::shared_ptr<platform::docdb::EmbeddedBackend>& backend,
                                  std::chrono::milliseconds listedWithin = std::chrono::seconds(3)) {
  auto db = Database::open({dir, backend});
  db->setAccount("alice");
  std::weak_ptr<Database> weak = db;
  HeldChangesFeed::Inputs inputs;
  inputs.readNames = [weak](std::vector<std::string> ids, HeldChangesFeed::NamesRead done) {
    readNames(weak, std::move(ids), {}, std::move(done));
  };
  inputs.dateText = [](const platform::docdb::Timestamp& at) { return std::to_string(at.seconds()); };
  inputs.makeView = makeHeldChangesWindowView;
  inputs.listedWithin = listedWithin;
  auto feed = HeldChangesFeed::make(db, std::move(inputs));
  db->setHeldWriteConflictHandler([feed](const platform::docdb::HeldWriteConflict& conflict) { feed->heard(conflict); });
  return db;
}

// A key with one French text, as its editor writes it: the whole key, or its text alone.
platform::docdb::Map frenchKey(const std::string& text, const std::string& by, bool whole = true) {
  using platform::docdb::Map;
  using platform::docdb::Value;
  Map value{{"phrase", Value(text)}, {"modifiedBy", Value(by)}, {"modifiedDate", Value(platform::docdb::Timestamp::now())}};
  Map key{{"translations", Value(Map{{"fr|~|one", Value(value)}})}};
  if (whole) key["isPlural"] = Value(false);
  return key;
}

// What a window of changes that meet newer ones showed as it first appeared.
struct FirstFrame : QObject {
  bool seen = false;
  QString title;
  QStringList languages, theirs;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<HeldChangesWindow*>(watched);
    if (window && event->type() == QEvent::Show && !seen) {
      seen = true;
      title = window->findChild<QLabel*>(QStringLiteral("heldChangesTitle"))->text();
      for (int r = 0; r < window->table()->rowCount(); ++r) {
        languages << window->table()->item(r, 1)->text();
        theirs << window->table()->item(r, 3)->text();
      }
    }
    return false;
  }
};

// Batches refused one after another (an import's, back online): the window
// names who wrote theirs and says each text's language as its key has it from
// the first frame, and says the count is one so far until the last is in.
TEST(HeldChangesFeed, TheWindowOfChangesMeetingNewerOnesIsRightFromItsFirstFrame) {
  platform::rx::bindMainSchedulerToQt();
  const auto dir = test::makeTempDir("first-frame");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  // No wait lapses however slow the machine: the first frame is then the one that waited for the names.
  auto db = openFed(dir / "cache", backend, std::chrono::minutes(10));
  auto colleague = Database::open({dir / "colleague", backend});

  constexpr int kBatches = 3, kKeys = 20;
  auto path = [](int i) { return "projects/p1/translationKeys/key_" + std::to_string(i); };
  colleague->document("users/grace").setData({{"firstName", "Grace"}, {"lastName", "Hopper"}}, nullptr);
  for (int i = 0; i < kBatches * kKeys; ++i) colleague->document(path(i)).setData(frenchKey("Avant", "grace"), nullptr);
  waitForPendingWrites(*colleague);
  // Alice reads the keys, then Grace writes over every one of them.
  std::promise<size_t> read;
  db->collection("projects/p1/translationKeys")
      .getDocuments(Source::Server, [&](const platform::docdb::QuerySnapshot& keys, const platform::docdb::Status&) {
        read.set_value(keys.documents.size());
      });
  ASSERT_EQ(read.get_future().get(), size_t(kBatches * kKeys));
  for (int i = 0; i < kBatches * kKeys; ++i) colleague->document(path(i)).setData(frenchKey("Nouveau", "grace"), true, nullptr);
  waitForPendingWrites(*colleague);

  FirstFrame first;
  qApp->installEventFilter(&first);
  for (int b = 0; b < kBatches; ++b) {
    auto batch = db->batch();
    for (int i = b * kKeys; i < (b + 1) * kKeys; ++i)
      batch.mergeIfUnchanged(db->document(path(i)), frenchKey("Mien", db->account(), false),
                             {{platform::docdb::FieldPath(std::vector<std::string>{"translations", "fr|~|one", "phrase"}),
                               platform::docdb::Value("Avant")}});
    batch.commit();
  }
  const QString all = QStringLiteral("%1 of your changes meet newer ones").arg(kBatches * kKeys);
  HeldChangesWindow* window = nullptr;
  auto settled = [&] {
    for (auto* w : QApplication::topLevelWidgets())
      if (auto* held = qobject_cast<HeldChangesWindow*>(w); held && held->isVisible()) window = held;
    return window && window->table()->rowCount() == kBatches * kKeys &&
           window->findChild<QLabel*>(QStringLiteral("heldChangesTitle"))->text() == all;
  };
  ASSERT_TRUE(test::waitUntil(settled)) << (window ? window->findChild<QLabel*>(QStringLiteral("heldChangesTitle"))->text().toStdString() : "no window");
  qApp->removeEventFilter(&first);
  ASSERT_TRUE(first.seen);
  EXPECT_FALSE(first.languages.isEmpty());
  for (int r = 0; r < first.languages.size(); ++r) {
    EXPECT_EQ(first.languages[r].toStdString(), "French") << "row " << r << ": not a plural key";
    EXPECT_TRUE(first.theirs[r].contains(QStringLiteral("by Grace Hopper"))) << first.theirs[r].toStdString();
  }
  if (first.languages.size() < kBatches * kKeys)
    EXPECT_TRUE(first.title.contains(QStringLiteral("so far"))) << first.title.toStdString();
  else
    EXPECT_EQ(first.title, all);
  test::saveScreenshot(*window, "held-changes-settled.png");
  window->close();
}

// The owner deletes a project while this program's changes to it wait for an
// answer: nothing of it can be saved any more, so those rows leave the window,
// which says why; the store drops them (theirs stands) and the other
// project's row stays to answer. The last project deleted too, the window goes
// and a banner says so.
TEST(HeldChangesFeed, ChangesToAProjectDeletedWhileTheyWaitAreDroppedWithAWord) {
  platform::rx::bindMainSchedulerToQt();
  const auto dir = test::makeTempDir("deleted-project");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto db = openFed(dir / "cache", backend);
  auto colleague = Database::open({dir / "colleague", backend});
  colleague->document("users/grace").setData({{"firstName", "Grace"}, {"lastName", "Hopper"}}, nullptr);
  const std::vector<std::string> keys{"projects/p1/translationKeys/a", "projects/p1/translationKeys/b",
                                      "projects/p2/translationKeys/c"};
  for (const char* p : {"p1", "p2"})
    colleague->document(std::string("projects/") + p)
        .setData({{"name", std::string(p) == "p1" ? "Webshop" : "Docs"}, {"isDeleted", false}}, nullptr);
  for (const auto& key : keys) colleague->document(key).setData(frenchKey("Avant", "grace"), nullptr);
  waitForPendingWrites(*colleague);
  for (const auto& key : keys) ASSERT_TRUE(onBackend(*db, key));
  for (const auto& key : keys) colleague->document(key).setData(frenchKey("Nouveau", "grace"), true, nullptr);
  waitForPendingWrites(*colleague);

  QMainWindow host;
  host.resize(800, 600);
  host.show();
  for (const auto& key : keys)
    db->document(key).mergeIfUnchanged(
        frenchKey("Mien", db->account(), false),
        {{platform::docdb::FieldPath(std::vector<std::string>{"translations", "fr|~|one", "phrase"}),
          platform::docdb::Value("Avant")}});
  HeldChangesWindow* window = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    for (auto* w : QApplication::topLevelWidgets())
      if (auto* held = qobject_cast<HeldChangesWindow*>(w); held && held->isVisible()) window = held;
    return window && window->table()->rowCount() == 3;
  }));
  auto heldPaths = [&] {
    std::set<std::string> paths;
    for (const auto& conflict : db->heldWriteConflicts())
      for (const auto& f : conflict.fields) paths.insert(f.document);
    return paths;
  };
  ASSERT_EQ(heldPaths().size(), 3u);

  // Deleted by its owner, as the program deletes a project: marked so.
  colleague->document("projects/p1").setData({{"isDeleted", true}, {"modifiedBy", "grace"}}, true, nullptr);
  auto* note = window->findChild<QLabel*>(QStringLiteral("heldChangesNote"));
  ASSERT_TRUE(note);
  ASSERT_TRUE(test::waitUntil([&] { return window->table()->rowCount() == 1 && note->isVisible(); }))
      << window->table()->rowCount() << " rows";
  EXPECT_EQ(note->text().toStdString(),
            "2 of your changes that met newer ones were to \u201cWebshop\u201d, which has been deleted: nothing more can "
            "be saved there, so they were dropped.");
  EXPECT_TRUE(window->table()->item(0, 0)->text() == "c");
  ASSERT_TRUE(test::waitUntil([&] { return heldPaths() == std::set<std::string>{keys[2]}; })) << "the store dropped them";
  test::saveScreenshot(*window, "held-changes-project-deleted.png");

  colleague->document("projects/p2").setData({{"isDeleted", true}, {"modifiedBy", "grace"}}, true, nullptr);
  auto told = [] {
    QWidget* card = platform::ui::BannerPresenter::current();
    auto* body = card ? card->findChild<QLabel*>(QStringLiteral("bannerBody")) : nullptr;
    return body ? body->text().toStdString() : std::string();
  };
  ASSERT_TRUE(test::waitUntil([&] { return !window->isVisible(); })) << "nothing is left to answer";
  EXPECT_TRUE(test::waitUntil([&] {
    return told() ==
           "1 of your changes that met newer ones was to \u201cDocs\u201d, which has been deleted: nothing more can be "
           "saved there, so it was dropped.";
  })) << told();
  EXPECT_TRUE(test::waitUntil([&] { return heldPaths().empty(); }));
  waitForPendingWrites(*db);
  auto french = [&](const std::string& key) {
    std::promise<std::string> text;
    colleague->document(key).getDocument(Source::Server, [&](const platform::docdb::DocumentSnapshot& d,
                                                             const platform::docdb::Status&) {
      text.set_value(d.exists() ? d.data().at("translations").mapValue().at("fr|~|one").mapValue().at("phrase").stringValue()
                                : std::string());
    });
    return text.get_future().get();
  };
  for (const auto& key : keys) EXPECT_EQ(french(key), "Nouveau") << key << ": theirs stands";
  test::saveScreenshot(host, "held-changes-project-deleted-banner.png");
}

}  // namespace
}  // namespace tavrine
