// A write the team server refuses is undone by the store; the user hears of it
// in the window, whoever made the write.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <map>
#include <vector>
#include <gtest/gtest.h>

#include "Tavrine/app/StoreStatusBanner.h"
#include "Tavrine/di/DataFolderStartup.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/Status.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/BannerPresenter.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::ErrorCode;
using platform::docdb::Status;
using platform::ui::BannerPresenter;

// The text of each label in the current card, joined by line breaks. With no card it is empty, so
// a check that some words are absent proves something only once current() is known to be set.
QString bannerText() {
  QWidget* card = BannerPresenter::current();
  QStringList texts;
  if (card)
    for (auto* label : card->findChildren<QLabel*>()) texts << label->text();
  return texts.join('\n');
}

// The message ends in a full stop on purpose: announceRefusedWrite strips dots and spaces from the
// end and adds one dot itself, so "may not write fr." must come out with a single dot.
TEST(RefusedWrites, OnlyARefusalOfTheAccessRulesIsAnnounced) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const struct {
    ErrorCode code;
    bool announced;
  } rows[] = {{ErrorCode::PermissionDenied, true},
              {ErrorCode::Unavailable, false},
              {ErrorCode::ResourceExhausted, false},
              {ErrorCode::InvalidArgument, false}};
  // The announced row comes first. The other three codes return false before a card is built, so
  // the card read after the loop is the one from PermissionDenied.
  for (const auto& row : rows) {
    EXPECT_EQ(announceRefusedWrite(Status(row.code, "translator of de may not write fr.")), row.announced)
        << static_cast<int>(row.code);
  }
  ASSERT_TRUE(BannerPresenter::current());
  EXPECT_TRUE(bannerText().contains("translator of de may not write fr.")) << bannerText().toStdString();
  EXPECT_FALSE(bannerText().contains("fr..")) << bannerText().toStdString();
}

// A change the server can never store is said with the server's words,
// which name it; what passes (offline) or is the rules' is not said here.
TEST(RefusedWrites, AChangeTheServerCannotStoreIsAnnouncedWithWhatItNames) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::string why = "the change to projects/p1/translationKeys/k1 cannot be stored: it exceeds a limit";
  // The first three codes are the ones announceUnstoredWrite accepts. PermissionDenied must give
  // false here because announceRefusedWrite speaks for it; otherwise one write could be announced
  // in two ways.
  const struct {
    ErrorCode code;
    bool announced;
  } rows[] = {{ErrorCode::ResourceExhausted, true},
              {ErrorCode::InvalidArgument, true},
              {ErrorCode::FailedPrecondition, true},
              {ErrorCode::Unavailable, false},
              {ErrorCode::PermissionDenied, false}};
  for (const auto& row : rows) {
    // The card of the row before goes first, so the text read below can only come from this row.
    if (auto* card = BannerPresenter::current()) delete card;
    EXPECT_EQ(announceUnstoredWrite(Status(row.code, why)), row.announced) << static_cast<int>(row.code);
    if (row.announced) {
      EXPECT_TRUE(bannerText().contains("projects/p1/translationKeys/k1")) << bannerText().toStdString();
    }
  }
}

// The server names records by id; the banner says their names, or "a project".
TEST(RefusedWrites, RecordsAreNamedByTheirNamesNeverByTheirIds) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Keys are the collection and the id together, the same form recordsNamedInRefusal returns. The
  // id alone would find nothing.
  const std::map<std::string, std::string> names{{"projects/tITB1SYxR3yJy4Ss7oTm", "Road app"},
                                                 {"organizations/o1", "Acme"}};
  // The whole phrase is replaced, not just the id: "the project unknownP1" becomes "a project",
  // while a known id keeps "the project " and gets the quoted name. A dot after the id is cut off
  // before the lookup, so the second row finds the same key as the first.
  const struct {
    const char* message;
    const char* says;
    const char* neverSays;
  } rows[] = {
      {"the member's role may not change this in the project tITB1SYxR3yJy4Ss7oTm",
       "may not change this in the project \u201cRoad app\u201d.", "tITB1SYxR3yJy4Ss7oTm"},
      {"the member's role may not change this key in the project tITB1SYxR3yJy4Ss7oTm.",
       "this key in the project \u201cRoad app\u201d.", "tITB1SYxR3yJy4Ss7oTm"},
      {"not a member of the project unknownP1", "not a member of a project.", "unknownP1"},
      {"the project emptyName has no organisation", "a project has no organisation", "emptyName"},
      {"not a member of the organisation o1", "not a member of the organisation \u201cAcme\u201d", "o1"},
      {"not a member of the organisation o2", "not a member of an organisation", "o2"},
      {"translator of de may not write fr.", "translator of de may not write fr.", "fr.."},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(announceRefusedWrite(Status(ErrorCode::PermissionDenied, row.message), names)) << row.message;
    ASSERT_TRUE(BannerPresenter::current());
    EXPECT_TRUE(bannerText().contains(QString::fromUtf8(row.says))) << bannerText().toStdString();
    EXPECT_FALSE(bannerText().contains(QString::fromUtf8(row.neverSays))) << bannerText().toStdString();
  }
  // The semicolon ends the id "p1". Projects come before organisations because the search goes
  // phrase by phrase, not by place in the message: with the two halves swapped the result would be
  // the same.
  EXPECT_EQ(recordsNamedInRefusal("not a member of the project p1; not a member of the organisation o1"),
            (std::vector<std::string>{"projects/p1", "organizations/o1"}));
  EXPECT_TRUE(recordsNamedInRefusal("writes are refused by the backend").empty());
}

TEST(RefusedWrites, TheProjectsNameComesFromTheCache) {
  // The announcement is handed to the MainScheduler, so it has to be bound to Qt's loop before a
  // card can be waited for.
  platform::rx::bindMainSchedulerToQt();
  const auto dir = test::makeTempDir("refused-writes-names");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto db = platform::docdb::Database::open({dir / "cache", backend});
  // Only p1 is written. The lookup of p2 finds no document, its name stays empty, and the banner
  // falls back to "a project".
  db->document("projects/p1").setData(platform::docdb::Map{{"name", "Flow-Matic"}});
  QWidget window;
  window.resize(600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const struct {
    const char* message;
    const char* says;
  } rows[] = {{"the member's role may not change this in the project p1", "in the project \u201cFlow-Matic\u201d"},
              {"the member's role may not change this in the project p2", "in a project"}};
  for (const auto& row : rows) {
    // Without this the wait below would end at once on the previous row's card, and the check
    // would read the wrong text.
    if (auto* card = BannerPresenter::current()) delete card;
    announceRefusedWriteLater(db, Status(ErrorCode::PermissionDenied, row.message));
    ASSERT_TRUE(test::waitUntil([] { return BannerPresenter::current() != nullptr; })) << row.message;
    EXPECT_TRUE(bannerText().contains(QString::fromUtf8(row.says))) << bannerText().toStdString();
  }
}

TEST(RefusedWrites, AWriteTheBackendRefusesShowsInTheActiveWindow) {
  platform::rx::bindMainSchedulerToQt();
  const auto dir = test::makeTempDir("refused-writes");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto db = platform::docdb::Database::open({dir / "cache", backend});
  // Set before the first write, since the card expected further down comes from the rejection
  // handler this installs.
  watchStore(db);
  QWidget window;
  window.resize(600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(200);  // no card of an earlier test left
  ASSERT_TRUE(test::waitUntil([] { return BannerPresenter::current() == nullptr; }));

  // Accepted: nothing to say.
  db->document("projects/p1").setData(platform::docdb::Map{{"name", "Flow-Matic"}}, platform::docdb::Completion([](const Status&) {}));
  // A card that must not appear cannot be waited for, so the accepted write gets a fixed time to
  // raise one before the check.
  QTest::qWait(300);
  EXPECT_EQ(BannerPresenter::current(), nullptr);

  // Refused, and nobody waits for the write: the window says so.
  backend->setRejectWrites(true);
  // No completion is passed, so the rejection handler alone has to bring up the card: it looks for
  // names in the cache, then announces through the scheduler.
  db->document("projects/p1").setData({{"name", "Math-Matic"}});
  ASSERT_TRUE(test::waitUntil([] { return BannerPresenter::current() != nullptr; }));
  // The word is in the title announceRefusedWrite sets, so this holds whatever the backend's
  // message says.
  EXPECT_TRUE(bannerText().contains("refused")) << bannerText().toStdString();
  test::saveScreenshot(window, "refused-write-banner.png");
  // The status source was set through a free function and does not go away with db, so it is
  // cleared here for the tests that run later in this process.
  setStoreStatusSource(nullptr);
}

}  // namespace
}  // namespace tavrine
