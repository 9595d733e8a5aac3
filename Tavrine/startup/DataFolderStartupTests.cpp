// A write the team server refuses is undone by the store; the user hears of it
// in the window, whoever made the write.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <map>
#include <vector>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/StoreStatusBanner.h"
#include "Tavrine/startup/DataFolderStartup.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Source.h"
#include "platform/docdb/Status.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/fs/Folders.h"
#include "platform/identity/Auth.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/BannerPresenter.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::ErrorCode;
using platform::docdb::Status;
using platform::ui::BannerPresenter;

QString bannerText() {
  QWidget* card = BannerPresenter::current();
  QStringList texts;
  if (card)
    for (auto* label : card->findChildren<QLabel*>()) texts << label->text();
  return texts.join('\n');
}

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
  const struct {
    ErrorCode code;
    bool announced;
  } rows[] = {{ErrorCode::ResourceExhausted, true},
              {ErrorCode::InvalidArgument, true},
              {ErrorCode::FailedPrecondition, true},
              {ErrorCode::Unavailable, false},
              {ErrorCode::PermissionDenied, false}};
  for (const auto& row : rows) {
    if (auto* card = BannerPresenter::current()) delete card;
    EXPECT_EQ(announceUnstoredWrite(Status(row.code, why)), row.announced) << static_cast<int>(row.code);
    if (row.announced) {
      EXPECT_TRUE(bannerText().contains("projects/p1/translationKeys/k1")) << bannerText().toStdString();
    }
  }
  ASSERT_TRUE(announceUnstoredWrite(Status(ErrorCode::ResourceExhausted, why)));
  test::saveScreenshot(window, "unstored-write-banner.png");
}

// The server names records by id; the banner says their names, or "a project".
TEST(RefusedWrites, RecordsAreNamedByTheirNamesNeverByTheirIds) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::map<std::string, std::string> names{{"projects/tITB1SYxR3yJy4Ss7oTm", "Road app"},
                                                 {"organizations/o1", "Acme"}};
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
  EXPECT_EQ(recordsNamedInRefusal("not a member of the project p1; not a member of the organisation o1"),
            (std::vector<std::string>{"projects/p1", "organizations/o1"}));
  EXPECT_TRUE(recordsNamedInRefusal("writes are refused by the backend").empty());
}

TEST(RefusedWrites, TheProjectsNameComesFromTheCache) {
  platform::rx::bindMainSchedulerToQt();
  const auto dir = test::makeTempDir("refused-writes-names");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto db = platform::docdb::Database::open({dir / "cache", backend});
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
  QTest::qWait(300);
  EXPECT_EQ(BannerPresenter::current(), nullptr);

  // Refused, and nobody waits for the write: the window says so.
  backend->setRejectWrites(true);
  db->document("projects/p1").setData({{"name", "Math-Matic"}});
  ASSERT_TRUE(test::waitUntil([] { return BannerPresenter::current() != nullptr; }));
  EXPECT_TRUE(bannerText().contains("refused")) << bannerText().toStdString();
  test::saveScreenshot(window, "refused-write-banner.png");
  setStoreStatusSource(nullptr);
}

// A key's save refused: the notice names the key, the languages, the texts and why,
// with the project by its name; a removed member's refusal is left to the notice
// of the project closing.
TEST(RefusedKeySaves, TheNoticeNamesTheKeyTheLanguagesAndTheTexts) {
  const std::map<std::string, std::string> names{{"projects/p1", "Flow-Matic"}};
  RefusedKeySave one{"p1", "welcome.title", "welcome.title",
                     "the member's role may not change this key in the project p1", {{"fr|~|other", "French", "Commencer"}}};
  auto notice = refusedKeySaveNotice(one, names);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, "Your change of \u201cwelcome.title\u201d was refused");
  EXPECT_EQ(notice->body,
            "The team server did not save your text in French (\u201cCommencer\u201d): the member's role may not "
            "change this key in the project \u201cFlow-Matic\u201d. The stored text is shown again; copy yours to keep it.");
  EXPECT_EQ(notice->copied, "Commencer");
  RefusedKeySave two = one;
  two.values.push_back({"de|~|one", "German, one", "Anfangen"});
  two.values.push_back({"it|~|other", "Italian", "Iniziare"});
  notice = refusedKeySaveNotice(two, names);
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->body.find("your texts in French, German, one and Italian:"), std::string::npos) << notice->body;
  EXPECT_EQ(notice->copied, "Commencer\nAnfangen\nIniziare");
  RefusedKeySave removed = one;
  removed.reason = "not a member of the project p1";
  EXPECT_FALSE(refusedKeySaveNotice(removed, names)) << "the project's closing says it, with the text";
}

// On a main window the notice sits at the window's foot, over none of its controls;
// "Copy my text" takes the refused text, with the mouse and by the keys. The plain
// notice of the same refusal, before or after, does not replace it.
TEST(RefusedKeySaves, TheNoticeOffersTheTextToCopyAndTheContentKeepsItsPlace) {
  QMainWindow window;
  auto* toolbar = window.addToolBar(QStringLiteral("toolbar"));
  toolbar->addAction(QStringLiteral("Home"));
  auto* content = new QWidget(&window);
  auto* field = new QLineEdit(content);
  field->setGeometry(20, 10, 300, 30);
  window.setCentralWidget(content);
  window.resize(800, 600);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  delete BannerPresenter::current();  // an earlier test's
  const QPoint fieldAt = field->mapTo(&window, QPoint(0, 0));

  const std::string why = "the member's role may not change this key in the project p1";
  EXPECT_TRUE(announceRefusedWrite(Status(ErrorCode::PermissionDenied, "another refusal"), {}, &window));
  RefusedKeySave refused{"p1", "welcome.title", "welcome.title", why, {{"fr|~|other", "French", "Commencer"}}};
  ASSERT_TRUE(announceRefusedKeySave(refused, {{"projects/p1", "Flow-Matic"}}, &window));
  EXPECT_FALSE(announceRefusedWrite(Status(ErrorCode::PermissionDenied, why), {}, &window)) << "told already";
  QWidget* card = BannerPresenter::current();
  ASSERT_TRUE(card);
  ASSERT_TRUE(test::waitUntil([&] { return card->isVisible(); }));
  EXPECT_TRUE(bannerText().contains("welcome.title") && bannerText().contains("French") &&
              bannerText().contains("Commencer") && bannerText().contains("Flow-Matic"))
      << bannerText().toStdString();
  QTest::qWait(50);
  EXPECT_EQ(field->mapTo(&window, QPoint(0, 0)), fieldAt) << "the content keeps its place";
  const QRect drawn(card->mapTo(&window, QPoint(0, 0)), card->size());
  EXPECT_GE(drawn.top(), content->geometry().bottom()) << "at the window's foot";
  test::saveScreenshot(window, "refused-key-save-banner.png");

  auto* copy = card->findChild<QPushButton*>("bannerButton");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->text(), "Copy my text");
  QApplication::clipboard()->clear();
  QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
  EXPECT_EQ(QApplication::clipboard()->text(), "Commencer");
  QApplication::clipboard()->clear();
  // By the keys: Tab from the field reaches the button, Space takes the text.
  field->setFocus();
  for (int i = 0; i < 10 && !copy->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(copy->hasFocus());
  QTest::keyClick(copy, Qt::Key_Space);
  EXPECT_EQ(QApplication::clipboard()->text(), "Commencer");
  delete card;

  // The plain notice of a removed member's refusal goes once the key's refusal comes:
  // the notice of the project closing tells it, with the text.
  const std::string removed = "not a member of the project p1";
  ASSERT_TRUE(announceRefusedWrite(Status(ErrorCode::PermissionDenied, removed), {}, &window));
  ASSERT_TRUE(BannerPresenter::current());
  RefusedKeySave gone{"p1", "welcome.title", "welcome.title", removed, {{"de|~|other", "German", "Anfangen"}}};
  EXPECT_FALSE(announceRefusedKeySave(gone, {}, &window));
  EXPECT_EQ(BannerPresenter::current(), nullptr);
}

// The offer of a damaged store's repair, answered with the mouse and the keys.
// An address the running program cannot apply is not left without a word: the window
// says why, for an address of no kind it opens and for an e-mailed code it refuses.
TEST(ProgramAddresses, OneThatCannotBeOpenedIsToldInPlainWords) {
  platform::rx::bindMainSchedulerToQt();
  platform::identity::EmbeddedIdentityOptions identity;
  identity.folder = test::makeTempDir("program-addresses") / "identity";
  identity.hashCost = platform::identity::PasswordHashCost::minimum();
  auto auth = platform::identity::Auth::make(std::make_shared<platform::identity::EmbeddedIdentityService>(identity),
                                             std::make_shared<platform::prefs::InMemoryKeychain>());
  const auto told = [] {
    QMessageBox* box = nullptr;
    test::waitUntil([&] {
      for (auto* w : QApplication::topLevelWidgets())
        if (w->objectName() == "addressNotOpened" && w->isVisible()) box = qobject_cast<QMessageBox*>(w);
      return box != nullptr;
    });
    const QString text = box ? box->text() + "\n" + box->informativeText() : QString();
    if (box) {
      test::saveScreenshot(*box, "address-not-opened.png");
      box->close();
    }
    return text.toStdString();
  };
  const struct {
    std::string address, says;
  } cases[] = {
      {"tavrine://projects/another-organisation/p1", "It is not an address Tavrine opens"},
      {"tavrine://identity/action?mode=verifyEmail&oobCode=expired-code", "The link from the e-mail could not be used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    openProgramAddress(auth.get(), c.address);
    const std::string text = told();
    EXPECT_NE(text.find("Tavrine did not open the address"), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("expired-code"), std::string::npos) << "the code is never shown";
  }
  // One a start refused for its length (a later start handed the refusal over).
  tellAddressRefused(5000);
  const std::string text = told();
  EXPECT_NE(text.find("Tavrine did not open the address"), std::string::npos) << text;
  EXPECT_NE(text.find("5,000 characters long, and Tavrine opens none longer than 4,096"), std::string::npos) << text;
}

TEST(StoreRepairOffer, TheUserChoosesHowToRepairWithTheMouseOrTheKeys) {
  const platform::docdb::StoreDamage damage{"/data/docdb/server-cache", "cache", "000012.log"};
  const std::string message =
      "the document store at /data/docdb/server-cache is corrupt: in 000012.log: 25 bytes at byte 19 are damaged "
      "(a checksum does not match), holding 2 changes";
  const RepairOffer alone = repairOfferFor(damage, message, false);
  EXPECT_FALSE(alone.offersFetchAgain);
  const RepairOffer team = repairOfferFor(damage, message, true);
  EXPECT_TRUE(team.offersFetchAgain);
  EXPECT_FALSE(repairOfferFor({"/data/docdb/backend", "backend", ""}, message, true).offersFetchAgain);
  for (const QString& part : {QStringLiteral("/data/docdb/server-cache/000012.log"), QStringLiteral("holding 2 changes"),
                              QStringLiteral("keeps a copy of /data/docdb/server-cache"),
                              QStringLiteral("fetches everything again from the team server")})
    EXPECT_TRUE(team.detail.contains(part)) << part.toStdString() << " in " << team.detail.toStdString();
  // A missing table of a team server's cache: Repair may keep older values, Fetch Again does not.
  const platform::docdb::StoreDamage noTable{"/data/docdb/server-cache", "cache", "000007.ldb"};
  EXPECT_TRUE(repairOfferFor(noTable, message, true).detail.contains(QStringLiteral("older values")));
  EXPECT_FALSE(repairOfferFor(noTable, message, false).detail.contains(QStringLiteral("older values")));
  EXPECT_FALSE(team.detail.contains(QStringLiteral("older values")));

  enum Answer { clickRepair, clickFetchAgain, clickQuit, enter, escape };
  const struct {
    const char* name;
    bool team;
    Answer answer;
    RepairChoice choice;
  } rows[] = {
      {"Repair clicked", true, clickRepair, RepairChoice::repair},
      {"Fetch Again clicked", true, clickFetchAgain, RepairChoice::fetchAgain},
      {"Quit clicked", true, clickQuit, RepairChoice::quit},
      {"Enter", false, enter, RepairChoice::repair},
      {"Escape", false, escape, RepairChoice::quit},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<QMessageBox> box(makeRepairOfferBox(row.team ? team : alone));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("fetchAgain")) != nullptr, row.team);
    if (row.answer == clickRepair && row.team) test::saveScreenshot(*box, "store-repair-offer.png");
    const char* button = row.answer == clickRepair ? "repair" : row.answer == clickFetchAgain ? "fetchAgain" : "quit";
    if (row.answer == enter || row.answer == escape) {
      QTest::keyClick(box.get(), row.answer == enter ? Qt::Key_Return : Qt::Key_Escape);
    } else {
      auto* target = box->findChild<QPushButton*>(QString::fromLatin1(button));
      ASSERT_TRUE(target);
      QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    ASSERT_TRUE(test::waitUntil([&] { return !box->isVisible(); }));
    EXPECT_EQ(repairChoiceOf(*box), row.choice);
  }
}

TEST(StoreRepairOffer, TheOutcomeSaysWhatWasKeptWhatWasLostAndWhereTheCopyIs) {
  platform::docdb::RepairOutcome outcome;
  outcome.keptCopy = "/data/docdb/cache-damaged-20270101-001500";
  outcome.records = 120;
  outcome.pendingWrites = 2;
  const QString whole = repairOutcomeText(outcome, platform::docdb::RepairWay::salvage);
  for (const char* part : {"120 records were saved", "2 changes not yet sent were kept", "Nothing was lost",
                           "kept at /data/docdb/cache-damaged-20270101-001500"})
    EXPECT_TRUE(whole.contains(QString::fromUtf8(part))) << part << " in " << whole.toStdString();
  // What the store held before against what was saved: "Nothing was lost" only when all of it was.
  const struct {
    size_t before;
    bool whole;
    const char* said;
  } counts[] = {
      {120, true, "All 120 records were saved."},
      {130, true, "120 of 130 records were saved."},
      {32, false, "120 records were saved; some records could not be counted"},
      {120, false, "120 records were saved; some records could not be counted"},
      {121, false, "120 of at least 121 records were saved; some records could not be counted."},
  };
  for (const auto& row : counts) {
    outcome.recordsBefore = row.before;
    outcome.countedWhole = row.whole;
    const QString said = repairOutcomeText(outcome, platform::docdb::RepairWay::salvage);
    EXPECT_TRUE(said.contains(QString::fromUtf8(row.said))) << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("Nothing was lost")), row.before == 120 && row.whole) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("120 of at least 120"))) << said.toStdString();
  }
  // One of a kind is said so: never "1 records" or "1 changes".
  const struct {
    size_t records, before, pending;
    bool whole;
    const char* said;
  } ones[] = {
      {1, 1, 1, true, "The one record was saved. 1 change not yet sent was kept, and is sent as before."},
      {0, 0, 0, true, "The store held no records."},
      {1, 2, 0, true, "1 of 2 records was saved."},
      {0, 1, 0, true, "0 of 1 record was saved."},
      {1, 3, 0, false, "1 of at least 3 records was saved;"},
      {1, 1, 0, false, "1 record was saved; some records could not be counted"},
  };
  for (const auto& row : ones) {
    platform::docdb::RepairOutcome one;
    one.records = row.records;
    one.recordsBefore = row.before;
    one.pendingWrites = row.pending;
    one.countedWhole = row.whole;
    const QString said = repairOutcomeText(one, platform::docdb::RepairWay::salvage);
    EXPECT_TRUE(said.contains(QString::fromUtf8(row.said))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(" 1 records")) || said.contains(QStringLiteral(" 1 changes")))
        << said.toStdString();
  }
  // A repair that found the store mended says so, and that nothing changed.
  platform::docdb::RepairOutcome notNeeded;
  notNeeded.needed = false;
  EXPECT_TRUE(repairOutcomeText(notNeeded, platform::docdb::RepairWay::salvage).contains(QStringLiteral("nothing was changed")));
  outcome.recordsBefore = 121;
  outcome.mayBeOlder = {"projects/p1/keys/k7"};
  const QString older = repairOutcomeText(outcome, platform::docdb::RepairWay::salvage);
  EXPECT_TRUE(older.contains(QStringLiteral("older value"))) << older.toStdString();
  EXPECT_TRUE(older.contains(QStringLiteral("projects/p1/keys/k7"))) << older.toStdString();
  outcome.mayBeOlder.clear();
  outcome.lost = {"000012.log: 25 bytes at byte 19 are damaged (a checksum does not match), holding 2 changes"};
  const QString fetched = repairOutcomeText(outcome, platform::docdb::RepairWay::fetchAgain);
  for (const char* part : {"comes again from the team server", "could not be saved", "holding 2 changes"})
    EXPECT_TRUE(fetched.contains(QString::fromUtf8(part))) << part << " in " << fetched.toStdString();
  EXPECT_FALSE(fetched.contains(QStringLiteral("Nothing was lost")));
  // The room its copy takes, and the copies earlier repairs kept beside the store, to remove.
  auto size = [](qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); };
  outcome.keptCopyBytes = 256 * 1024;
  const QString alone = repairOutcomeText(outcome, platform::docdb::RepairWay::salvage);
  EXPECT_TRUE(alone.contains(QStringLiteral("kept at /data/docdb/cache-damaged-20270101-001500 (%1).").arg(size(256 * 1024))))
      << alone.toStdString();
  EXPECT_FALSE(alone.contains(QStringLiteral("other cop"))) << alone.toStdString();
  outcome.otherCopies = {{"/data/docdb/cache-damaged-20261231-235900", 300 * 1024}};
  const QString another = repairOutcomeText(outcome, platform::docdb::RepairWay::salvage);
  for (const QString& part :
       {QStringLiteral("Another copy of the store, kept by a repair, is beside it, taking %1; remove it").arg(size(300 * 1024)),
        QStringLiteral("\u2022 cache-damaged-20261231-235900 (%1)").arg(size(300 * 1024))})
    EXPECT_TRUE(another.contains(part)) << part.toStdString() << " in " << another.toStdString();
  for (int i = 2; i <= 10; ++i)
    outcome.otherCopies.push_back({"/data/docdb/cache-damaged-20270101-000000-" + std::to_string(i), 256 * 1024});
  const QString ten = repairOutcomeText(outcome, platform::docdb::RepairWay::salvage);
  for (const QString& part :
       {QStringLiteral("10 other copies of the store, kept by repairs, are beside it, taking %1; remove those")
            .arg(size(300 * 1024 + 9 * 256 * 1024)),
        QStringLiteral("cache-damaged-20270101-000000-8 (%1)").arg(size(256 * 1024)), QStringLiteral("and 2 more")})
    EXPECT_TRUE(ten.contains(part)) << part.toStdString() << " in " << ten.toStdString();
  EXPECT_FALSE(ten.contains(QStringLiteral("cache-damaged-20270101-000000-9"))) << ten.toStdString();
  // Shown, it goes on with Enter.
  outcome.lost.push_back("table file 000007.ldb: 118 entries Corruption: block checksum mismatch");
  outcome.mayBeOlder = {"projects/p1/keys/k7"};
  std::unique_ptr<QMessageBox> box(makeRepairOutcomeBox(outcome, platform::docdb::RepairWay::salvage));
  box->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
  EXPECT_TRUE(box->text().contains(QStringLiteral("not all of it could be saved"))) << box->text().toStdString();
  test::saveScreenshot(*box, "store-repaired.png");
  QTest::keyClick(box.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return !box->isVisible(); }));
  // A store an earlier repair mended: said so, and OK goes on (Escape too).
  platform::docdb::RepairOutcome mended;
  mended.needed = false;
  std::unique_ptr<QMessageBox> none(makeRepairOutcomeBox(mended, platform::docdb::RepairWay::salvage));
  none->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(none.get()));
  EXPECT_EQ(none->text(), QStringLiteral("The data needed no repair"));
  EXPECT_EQ(none->icon(), QMessageBox::Information);
  test::saveScreenshot(*none, "store-needed-no-repair.png");
  QTest::keyClick(none.get(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return !none->isVisible(); }));
}

// Where the data folder's file system cannot lock (ENOLCK), the start says
// so and what to do, never that Tavrine is running; Return closes it, and
// nothing was opened.
TEST(StoreRepairOffer, AStartWhereTheFileSystemCannotLockSaysSoNotThatTavrineRuns) {
  platform::fs::failLocksForTests(ENOLCK);
  QString text, detail;
  bool focused = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    text = box->text();
    detail = box->informativeText();
    focused = box->button(QMessageBox::Ok) && box->button(QMessageBox::Ok)->hasFocus();
    test::saveScreenshot(*box, "startup-cannot-lock.png");
    QTest::keyClick(box, Qt::Key_Return);
  });
  const auto status = openDataFolderOrExplain({});
  platform::fs::failLocksForTests(0);
  EXPECT_EQ(status, std::optional<int>(kExitDataCannotBeOpened));
  EXPECT_EQ(text, QStringLiteral("Tavrine cannot lock its data folder"));
  EXPECT_TRUE(focused) << "OK does not have the keyboard";
  for (const char* part : {"cannot lock files", "No locks available", "move the data folder to a disk of this computer",
                           "Nothing in it was opened or changed"})
    EXPECT_TRUE(detail.contains(QString::fromUtf8(part))) << part << " in " << detail.toStdString();
  EXPECT_TRUE(detail.contains(QString::fromStdString(platform::fs::dataDir().string()))) << detail.toStdString();
  EXPECT_FALSE((text + detail).contains(QStringLiteral("already running"))) << detail.toStdString();
}

// A repair cut short that the start finished: what it saved and lost, as it
// noted them, and where the copy is; or, its note damaged, that this cannot
// be told. OK (Return) goes on.
TEST(StoreRepairOffer, ARepairTheStartFinishedSaysWhatItSavedAndLost) {
  platform::docdb::FinishedRepair finished;
  finished.folder = "/data/docdb/cache";
  finished.outcome.keptCopy = "/data/docdb/cache-damaged-20270101-001500";
  finished.outcome.records = 8;
  finished.outcome.recordsBefore = 9;
  finished.outcome.lost = {"000012.log: 25 bytes at byte 19 are damaged (a checksum does not match), holding 1 change"};
  std::unique_ptr<QMessageBox> box(makeFinishedRepairBox(finished));
  box->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
  EXPECT_EQ(box->text(), QStringLiteral("A repair of the data that was cut short was finished, but not all of it could "
                                        "be saved"));
  for (const char* part : {"Tavrine stopped while it repaired the store at /data/docdb/cache", "8 of 9 records were saved",
                           "These could not be saved", "holding 1 change", "kept at /data/docdb/cache-damaged-20270101-001500"})
    EXPECT_TRUE(box->informativeText().contains(QString::fromUtf8(part))) << part << " in "
                                                                          << box->informativeText().toStdString();
  test::saveScreenshot(*box, "store-repair-finished-at-start.png");
  QTest::keyClick(box.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return !box->isVisible(); }));
  finished.noted = false;
  finished.outcome = {};
  finished.outcome.keptCopy = "/data/docdb/cache-damaged-20270101-001501";
  finished.outcome.otherCopies = {{"/data/docdb/cache-damaged-20270101-001500", 2048}};
  std::unique_ptr<QMessageBox> unnoted(makeFinishedRepairBox(finished));
  for (const char* part : {"what could not be saved cannot be told", "kept at /data/docdb/cache-damaged-20270101-001501",
                           "Another copy of the store", "cache-damaged-20270101-001500 ("})
    EXPECT_TRUE(unnoted->informativeText().contains(QString::fromUtf8(part))) << part << " in "
                                                                              << unnoted->informativeText().toStdString();
  EXPECT_FALSE(unnoted->informativeText().contains(QStringLiteral("Nothing was lost")));
  // The copy the repair had kept, changed since: the store as it was is kept as one of its own.
  finished.noted = true;
  finished.outcome.records = finished.outcome.recordsBefore = 9;
  finished.outcome.keptCopyBytes = 4096;
  finished.keptCopyChanged = "/data/docdb/cache-damaged-20270101-001500";
  finished.outcome.otherCopies = {{finished.keptCopyChanged, 1024}};
  std::unique_ptr<QMessageBox> changed(makeFinishedRepairBox(finished));
  for (const char* part : {"/data/docdb/cache-damaged-20270101-001500, was changed or emptied since",
                           "kept as a copy of its own", "kept at /data/docdb/cache-damaged-20270101-001501"})
    EXPECT_TRUE(changed->informativeText().contains(QString::fromUtf8(part))) << part << " in "
                                                                              << changed->informativeText().toStdString();
  changed->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(changed.get()));
  test::saveScreenshot(*changed, "store-repair-finished-copy-changed.png");
  QTest::keyClick(changed.get(), Qt::Key_Return);
  EXPECT_TRUE(test::waitUntil([&] { return !changed->isVisible(); }));
}

// A start with no cache, an empty note of a repair and two caches moved
// aside by repairs cut short (the older under the later name): the newest
// is offered its repair, the message says what was found, where the repair
// starts from and where the other is kept; Repair has the keyboard, Return
// repairs, and every document of the newer cache is there after. The start
// holds the data folder and opens the process's one database for the rest of
// the process, and any earlier test of this binary (DIFactory::shared()) may
// have opened it on its own folder: so the start runs in a process of its own.
void startOnAStoreMovedAsideByRepairsCutShort() {
  using namespace platform::docdb;
  const auto docdb = platform::fs::dataDir() / "docdb";
  auto write = [&](int from, int to) {
    auto db = Database::open({docdb / "cache", EmbeddedBackend::open(docdb / "backend")});
    auto batch = db->batch();
    for (int i = from; i < to; ++i) batch.setData(db->document("notes/n" + std::to_string(i)), {{"i", i}});
    std::promise<Status> done;
    batch.commit([&](const Status& s) { done.set_value(s); });
    ASSERT_TRUE(done.get_future().get().ok());
    db->close();
  };
  write(0, 2);
  const auto older = test::makeTempDir("older-cache") / "cache";
  std::filesystem::copy(docdb / "cache", older, std::filesystem::copy_options::recursive);
  write(2, 5);
  std::filesystem::rename(docdb / "cache", docdb / "cache.replaced");
  std::filesystem::copy(older, docdb / "cache.replaced-2", std::filesystem::copy_options::recursive);
  for (const char* aside : {"cache.replaced", "cache.replaced-2"}) std::filesystem::remove(docdb / aside / "CURRENT");
  test::writeFile(docdb / "cache.repair", "");

  QString offered, outcome;
  bool focused = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isActiveWindow()) return;
    const bool offer = box->objectName() == QLatin1String("storeRepairOffer");
    if (offer && offered.isEmpty()) {
      offered = box->informativeText();
      auto* repair = box->findChild<QPushButton*>(QStringLiteral("repair"));
      focused = repair && repair->hasFocus();
      test::saveScreenshot(*box, "store-repair-offer-after-cut-repairs.png");
    } else if (box->objectName() == QLatin1String("storeRepaired")) {
      outcome = box->text();
    }
    QTest::keyClick(box, Qt::Key_Return);
  });
  answer.start(50);
  const auto status = openDataFolderOrExplain({});
  answer.stop();
  endStoreChecks();
  EXPECT_EQ(status, std::nullopt);
  EXPECT_TRUE(focused) << "Repair does not have the keyboard";
  for (const QString& part :
       {QStringLiteral("cache.replaced (the store, moved aside by a repair)"), QStringLiteral("was not acted on: it is empty"),
        QStringLiteral("The repair starts from cache.replaced,"), QStringLiteral("cache.replaced-2 as cache-damaged-"),
        QStringLiteral("Nothing was deleted"), QStringLiteral("Repair first keeps a copy of")})
    EXPECT_TRUE(offered.contains(part)) << part.toStdString() << " in " << offered.toStdString();
  EXPECT_EQ(outcome, QStringLiteral("The data was repaired"));
  std::optional<size_t> count;
  Database::instance()->collection("notes").getDocuments(Source::Cache, [&](const QuerySnapshot& docs, const Status& s) {
    count = s.ok() ? docs.count() : 0;
  });
  ASSERT_TRUE(test::waitUntil([&] { return count.has_value(); }));
  EXPECT_EQ(*count, 5u);
  size_t kept = 0;
  for (auto& e : std::filesystem::directory_iterator(docdb))
    kept += e.path().filename().string().starts_with("cache-damaged-");
  EXPECT_EQ(kept, 2u) << "the older cache and the repair's copy are kept";
}

TEST(StoreRepairOfferAtStart, AStartWithItsStoreMovedAsideByRepairsCutShortOffersTheRepairOfTheNewest) {
  // A fresh run of this binary for this test alone; its failures are written
  // where the parent shows them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray failures;
        {
          ::testing::ScopedFakeTestPartResultReporter caught(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
          startOnAStoreMovedAsideByRepairsCutShort();
        }
        for (int i = 0; i < failures.size(); ++i) std::cerr << failures.GetTestPartResult(i) << "\n";
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(failures.size() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A later start's "raise" is answered "ok" only once a main window of this program shows: where
// none is left (the last one gone without the program's end), one opens first.
TEST(LaterStarts, TheRaiseIsAnsweredOnceAMainWindowShowsOpeningOneWhereNoneIs) {
  QString refused;
  std::unique_ptr<QLocalServer> server(listenForLaterStarts(&refused));
  ASSERT_NE(server, nullptr) << refused.toStdString();
  const auto raise = [] {
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    EXPECT_TRUE(socket.waitForConnected(2000));
    socket.write("raise\n");
    EXPECT_TRUE(socket.waitForBytesWritten(2000));
    QByteArray answer;
    test::waitUntil([&] {
      answer += socket.readAll();
      return answer.contains('\n');
    });
    return answer;
  };
  // A window there and shown: answered at once.
  auto window = std::make_unique<MainWindow>();
  window->resize(800, 600);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(raise(), QByteArray("ok\n"));

  // No main window left: the program opens one before it answers.
  window.reset();
  ASSERT_TRUE(MainWindow::openMainWindows().empty());
  EXPECT_EQ(raise(), QByteArray("ok\n"));
  const auto opened = MainWindow::openMainWindows();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened.front()->windowHandle() && opened.front()->windowHandle()->isExposed());
  test::saveScreenshot(*opened.front(), "later-start-opens-a-window.png");
  for (auto* w : opened) delete w;
  server.reset();
}

}  // namespace
}  // namespace tavrine

// The stores a --repair-store start repairs: the data's own, the team
// server's cache among them, each of its kind; nothing outside them.
TEST(StoreRepairOffer, ARepairStartNamesOnlyTheDatasStores) {
  const auto data = platform::fs::dataDir();
  const struct {
    std::filesystem::path folder;
    const char* kind;  // null: not repaired
  } rows[] = {
      {data / "docdb" / "cache", "cache"},          {data / "docdb" / "backend", "backend"},
      {data / "docdb" / "server-cache", "cache"},   {data / "identity" / "accounts", "accounts"},
      {data / "docdb" / "server-cache" / "..", nullptr}, {data / "docdb", nullptr},
      {"/etc", nullptr},
  };
  for (const auto& row : rows) {
    const auto store = tavrine::storeToRepair(row.folder.string(), "000005.ldb");
    ASSERT_EQ(store.has_value(), row.kind != nullptr) << row.folder;
    if (store) {
      EXPECT_EQ(store->kind, row.kind) << row.folder;
      EXPECT_EQ(store->file, "000005.ldb");
    }
  }
}

namespace tavrine {
namespace {

// A listener of another user at the socket's path (bound there, then run as
// nobody): a later start hands it nothing, not even the first byte, and
// says so; this start does not take the name over, nor a link or a file in
// its place. The window refuses a connection of another user before reading
// it, and takes this user's.
TEST(LaterStarts, NothingIsHandedToAnotherUsersSocketAndNoneIsTakenOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "listening as another user needs root";
  const QString path = instanceSocketPath();
  ASSERT_TRUE(path.startsWith(QString::fromStdString(platform::fs::dataDir().string()))) << path.toStdString();
  const QByteArray file = QFile::encodeName(path);
  int ready[2], got[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(got), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()) + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::setgid(65534) != 0 ||
        ::setuid(65534) != 0 || ::listen(fd, 4) != 0)
      ::_exit(1);
    if (::write(ready[1], "r", 1) != 1) ::_exit(1);
    const int peer = ::accept(fd, nullptr, nullptr);
    char buffer[512];
    for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;)
      if (::write(got[1], buffer, size_t(n)) != n) break;
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(got[1]);
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  EXPECT_EQ(handToTheRunningOne({{"tavrine://identity/action?mode=resetPassword&oobCode=one-time-code"}, {}}),
            HandOver::anotherUsers);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string received;
  char buffer[512];
  for (ssize_t n; (n = ::read(got[0], buffer, sizeof buffer)) > 0;) received.append(buffer, size_t(n));
  ::close(ready[0]);
  ::close(got[0]);
  EXPECT_EQ(received, "") << "another user's listener was handed something";

  // Another user's socket, a link, a file under the name: left as they are, and said.
  const struct {
    const char* what;
    const char* said;
  } planted[] = {{"another user's socket", "another user's socket"}, {"a link", "a symbolic link"},
                 {"a file", "no socket of this user's"}};
  for (const auto& row : planted) {
    SCOPED_TRACE(row.what);
    if (std::string(row.what) == "another user's socket") {
      ASSERT_EQ(::lchown(file.constData(), 54321, 54321), 0);
    } else {
      std::filesystem::remove(file.toStdString());
      if (std::string(row.what) == "a link")
        std::filesystem::create_symlink(platform::fs::dataDir() / "elsewhere", file.toStdString());
      else
        test::writeFile(file.toStdString(), "x");
    }
    struct stat before {};
    ASSERT_EQ(::lstat(file.constData(), &before), 0);
    QString refused;
    EXPECT_EQ(listenForLaterStarts(&refused), nullptr);
    EXPECT_TRUE(refused.contains(path) && refused.contains(QString::fromUtf8(row.said))) << refused.toStdString();
    struct stat after {};
    ASSERT_EQ(::lstat(file.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "what was there was taken away";
    EXPECT_FALSE(std::filesystem::exists(platform::fs::dataDir() / "elsewhere"));
    if (std::string(row.what) == "a file") {
      std::unique_ptr<QMessageBox> box(makeSocketRefusedBox(refused));
      box->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
      EXPECT_TRUE(box->informativeText().contains(path)) << box->informativeText().toStdString();
      test::saveScreenshot(*box, "instance-socket-refused.png");
      QTest::keyClick(box.get(), Qt::Key_Return);
      EXPECT_TRUE(test::waitUntil([&] { return !box->isVisible(); }));
    }
  }
  std::filesystem::remove(file.toStdString());

  // The window's end: another user's connection is cut unread; this user's is answered.
  QString refused;
  std::unique_ptr<QLocalServer> server(listenForLaterStarts(&refused));
  ASSERT_NE(server, nullptr) << refused.toStdString();
  std::vector<std::string> handed;
  setAddressHandler([&](const std::string& address) { handed.push_back(address); });
  const std::string link = "tavrine://identity/action?mode=verifyEmail&oobCode=one-time-code";
  for (const bool another : {true, false}) {
    SCOPED_TRACE(another ? "another user" : "this user");
    setPeerUidSourceForTests(another ? PeerUidSource([](int) { return std::optional<uid_t>(54321); }) : nullptr);
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(QByteArray::fromStdString("open " + link + "\nraise\n"));
    ASSERT_TRUE(socket.waitForBytesWritten(2000));
    if (another) {
      EXPECT_TRUE(test::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
      EXPECT_TRUE(handed.empty());
    } else {
      EXPECT_TRUE(test::waitUntil([&] { return socket.bytesAvailable() > 0; }));
      EXPECT_EQ(handed, std::vector<std::string>{link});
    }
  }
  setPeerUidSourceForTests(nullptr);
  setAddressHandler(nullptr);
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(file.toStdString())) << "the socket outlived its server";
}

}  // namespace
}  // namespace tavrine
