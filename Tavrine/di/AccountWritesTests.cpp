// The database follows the signed-in account on one program's data folder.
#include "Tavrine/di/AccountWrites.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QLocale>

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTableWidget>
#include <filesystem>
#include <future>
#include <set>

#include "Tavrine/modules/auth/provider/DatabaseAccountToken.h"
#include "Tavrine/modules/heldchanges/AccountSwitchNotices.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/identity/Auth.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/ui/BannerPresenter.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::Database;
using platform::docdb::Source;

// Blocks the calling thread for up to 20 seconds. The status is ignored, so callers look at the
// backend themselves to see what arrived. A timeout ends only this helper, as ASSERT returns from
// the function it stands in.
void waitForPendingWrites(Database& db) {
  std::promise<void> done;
  db.waitForPendingWrites([&](const platform::docdb::Status&) { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// Whether the backend has the document (read through another client).
bool onBackend(Database& db, const std::string& path) {
  // The callback fills the promise and get() blocks without a time limit. A read that fails gives
  // false, just as a missing document does.
  std::promise<bool> found;
  db.document(path).getDocument(Source::Server, [&](const platform::docdb::DocumentSnapshot& d, const platform::docdb::Status& st) {
    found.set_value(st.ok() && d.exists());
  });
  return found.get_future().get();
}

// Takes the call as a function so that createUser and signIn share one wait. An error is rethrown
// by get() in the test's own thread.
platform::identity::AuthResult waitForSignIn(const std::function<void(platform::identity::AuthResultCompletion)>& call) {
  std::promise<platform::identity::AuthResult> done;
  call([&](std::optional<platform::identity::AuthResult> r, std::exception_ptr e) {
    // An error wins over a result; neither of them becomes a runtime_error, so the promise is
    // settled in each case and r is dereferenced only when it holds a value.
    if (e || !r) done.set_exception(e ? e : std::make_exception_ptr(std::runtime_error("no result")));
    else done.set_value(*r);
  });
  return done.get_future().get();
}

// One program's store and sign-in over `backend`, in `dir`: the store follows the sign-ins.
struct Program {
  std::shared_ptr<Database> db;
  std::shared_ptr<platform::identity::Auth> auth;
};
// Opening the same `dir` again stands for a restart. The default keychain is new for each call, so
// a test that wants the sign-in restored has to pass the same keychain both times.
Program openProgram(const std::filesystem::path& dir, const std::shared_ptr<platform::docdb::EmbeddedBackend>& backend,
                    std::shared_ptr<platform::prefs::InMemoryKeychain> keychain =
                        std::make_shared<platform::prefs::InMemoryKeychain>()) {
  platform::identity::EmbeddedIdentityOptions options;
  options.folder = dir / "identity";
  options.hashCost = platform::identity::PasswordHashCost::minimum();
  Program program{Database::open({dir / "cache", backend}),
                  platform::identity::Auth::make(std::make_shared<platform::identity::EmbeddedIdentityService>(options),
                                                 std::move(keychain))};
  // The returned feed can be dropped: the handler set on the database and the listener added to
  // the identity client both hold it.
  followSignIns(program.auth, program.db);
  // The listener that sets the database's account runs on the identity client's queue. Waiting
  // here lets a restored sign-in reach the database before the test uses the program.
  program.auth->waitUntilIdle();
  return program;
}

// Two accounts take turns on one data folder in the embedded default: the
// one signed in sends as itself, and what the other left unsent waits for it.
TEST(AccountWrites, TheAccountSignedInSendsAsItselfAndAnothersUnsentWritesWait) {
  const auto dir = test::makeTempDir("turns");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto program = openProgram(dir, backend);
  auto& db = program.db;
  auto& auth = program.auth;
  // A second client with a cache folder of its own on the same backend, so its server reads show
  // what was really sent and not what Alice's or Bob's cache holds.
  auto other = Database::open({dir / "colleague", backend});

  const auto alice = waitForSignIn([&](auto done) { auth->createUser("alice@example.com", "secret-1234", done); });
  EXPECT_EQ(db->account(), alice.user->uid()) << "set before the sign-in's completion";
  EXPECT_EQ(idTokenAsDatabaseAccount(auth, db), platform::identity::idTokenFor(auth));
  // Offline before the write, so Alice's note is still unsent when she signs out.
  backend->setOffline(true);
  db->document("notes/alice").setData({{"by", "alice"}}, nullptr);
  auth->signOut();
  auth->waitUntilIdle();
  EXPECT_EQ(db->account(), "");
  const auto bob = waitForSignIn([&](auto done) { auth->createUser("bob@example.com", "secret-5678", done); });
  // Alice's one note is counted as held once Bob's account is set. His own note is written after
  // this check, so it can't be part of the count.
  EXPECT_EQ(db->heldWriteCount(), 1u);
  db->document("notes/bob").setData({{"by", "bob"}}, nullptr);
  backend->setOffline(false);
  // Has to finish although Alice's note is still unsent: the wait covers the writes of the account
  // signed in, not the held ones.
  waitForPendingWrites(*db);
  EXPECT_TRUE(onBackend(*other, "notes/bob"));
  EXPECT_FALSE(onBackend(*other, "notes/alice"))
      << "not sent while Bob is signed in";

  // Alice's return makes her held note her own pending write again, so the same wait now covers it
  // and the held count falls from 1 to 0.
  auth->signOut();
  waitForSignIn([&](auto done) { auth->signIn("alice@example.com", "secret-1234", done); });
  waitForPendingWrites(*db);
  EXPECT_TRUE(onBackend(*other, "notes/alice"));
  EXPECT_EQ(db->heldWriteCount(), 0u);
  (void)bob;
}


// A key with one French text, as its editor writes it: the whole key, or its text alone.
platform::docdb::Map frenchKey(const std::string& text, const std::string& by, bool whole = true) {
  using platform::docdb::Map;
  using platform::docdb::Value;
  // The text sits three levels deep, at translations, then "fr|~|one", then "phrase". The
  // conditional merges below name this same path, so both must change together.
  Map value{{"phrase", Value(text)}, {"modifiedBy", Value(by)}, {"modifiedDate", Value(platform::docdb::Timestamp::now())}};
  Map key{{"translations", Value(Map{{"fr|~|one", Value(value)}})}};
  // Left out for an edit of the text alone, so that merging it doesn't write the key's own field.
  if (whole) key["isPlural"] = Value(false);
  return key;
}

// A change made offline goes out at the sign-in after a restart and meets a
// colleague's newer text: the notice says it waits for an answer; signed out,
// what is kept for the account is counted for the welcome screen.
TEST(AccountWrites, AChangeSentOnAfterARestartThatMeetsANewerOneIsSaidToWaitForAnAnswer) {
  installQtMainScheduler();
  const auto dir = test::makeTempDir("restart-asked");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  // Shared by both openings of the program, so that the second finds Alice's sign-in and no test
  // code has to sign her in again.
  auto keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  auto colleague = Database::open({dir / "colleague", backend});
  const std::string path = "projects/p1/translationKeys/greeting";
  colleague->document("users/grace").setData({{"firstName", "Grace"}, {"lastName", "Hopper"}}, nullptr);
  colleague->document(path).setData(frenchKey("Avant", "grace"), nullptr);
  waitForPendingWrites(*colleague);
  {
    // The first run lives in this block, so its database and identity client are let go before the
    // same folder is opened again.
    auto before = openProgram(dir, backend, keychain);
    auto& db = before.db;
    auto& auth = before.auth;
    waitForSignIn([&](auto done) { auth->createUser("alice@example.com", "secret-1234", done); });
    std::promise<bool> read;
    db->document(path).getDocument(Source::Server, [&](const platform::docdb::DocumentSnapshot& d, const platform::docdb::Status&) {
      read.set_value(d.exists());
    });
    // The edit below expects the colleague's "Avant", so the key must be on the backend before the
    // connection is cut.
    ASSERT_TRUE(read.get_future().get());
    backend->setOffline(true);
    // The merge carries its condition: it applies only while the phrase is still "Avant". Once the
    // colleague has written "Nouveau", the condition fails and "Mien" becomes a conflict instead
    // of overwriting the newer text.
    db->document(path).mergeIfUnchanged(
        frenchKey("Mien", db->account(), false),
        {{platform::docdb::FieldPath(std::vector<std::string>{"translations", "fr|~|one", "phrase"}), platform::docdb::Value("Avant")}});
    // Closed while still offline, so the change stays unsent in the cache folder for the next run.
    db->close();
  }
  backend->setOffline(false);
  colleague->document(path).setData(frenchKey("Nouveau", "grace"), true, nullptr);
  // The newer text must be on the backend before Alice's program reopens. Otherwise her change
  // could arrive first, find "Avant" and go through without a conflict.
  waitForPendingWrites(*colleague);

  // Started again: the sign-in is restored and the change goes out.
  QMainWindow host;
  host.resize(800, 600);
  host.show();
  auto program = openProgram(dir, backend, keychain);
  auto& db = program.db;
  auto& auth = program.auth;
  // Looks up the current banner afresh at each call and gives an empty text while there is no card
  // or label, so it can be polled before the notice appears.
  auto told = [] {
    QWidget* card = platform::ui::BannerPresenter::current();
    auto* body = card ? card->findChild<QLabel*>(QStringLiteral("bannerBody")) : nullptr;
    return body ? body->text().toStdString() : std::string();
  };
  EXPECT_TRUE(test::waitUntil([&] {
    return told() == "1 change you made here before meets a newer one and waits for your answer.";
  })) << told();
  EXPECT_EQ(db->heldWriteConflicts().size(), 1u);
  test::saveScreenshot(host, "restart-change-waits-for-an-answer.png");

  auth->signOut();
  auth->waitUntilIdle();
  // Polled, not read once, and only after the sign-out: the conflict then belongs to an account
  // that isn't signed in, which is what this count covers.
  EXPECT_TRUE(test::waitUntil([&] { return keptForOtherAccounts(*db).asked == 1; }));
  EXPECT_EQ(keptForOthersText(keptForOtherAccounts(*db)),
            "1 change made on this computer meets a newer one and waits for an answer: sign in with the account that "
            "made it to answer.");
  // The windows are top-level and not children of `host`, so they would outlast this test. The
  // next one searches all top-level widgets for a visible window of this type and would find a
  // stale one.
  for (auto* w : QApplication::topLevelWidgets())
    if (qobject_cast<HeldChangesWindow*>(w)) w->close();
}

// Ten changes made offline go out after a restart; a colleague changed eight
// of their texts meanwhile. However fast the backend answers, the notice counts
// the eight the window lists, and never says that a change is being sent
// while the window holds it.
TEST(AccountWrites, TheNoticeAfterARestartCountsWhatTheWindowHolds) {
  installQtMainScheduler();
  const auto dir = test::makeTempDir("restart-ten");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  auto colleague = Database::open({dir / "colleague", backend});
  // The colleague rewrites k0 to k7, so those eight conditions fail. k8 and k9 still hold "Avant"
  // and their changes go through, which gives the notice's 8 and 2.
  constexpr int kChanges = 10, kMet = 8;
  auto path = [](int i) { return "projects/p1/translationKeys/k" + std::to_string(i); };
  colleague->document("users/grace").setData({{"firstName", "Grace"}, {"lastName", "Hopper"}}, nullptr);
  for (int i = 0; i < kChanges; ++i) colleague->document(path(i)).setData(frenchKey("Avant", "grace"), nullptr);
  waitForPendingWrites(*colleague);
  {
    auto before = openProgram(dir, backend, keychain);
    auto& db = before.db;
    waitForSignIn([&](auto done) { before.auth->createUser("alice@example.com", "secret-1234", done); });
    for (int i = 0; i < kChanges; ++i) {
      std::promise<bool> read;
      db->document(path(i)).getDocument(Source::Server, [&](const platform::docdb::DocumentSnapshot& d,
                                                          const platform::docdb::Status&) { read.set_value(d.exists()); });
      ASSERT_TRUE(read.get_future().get());
    }
    backend->setOffline(true);
    // Each change is a write with its own condition, so one that fails doesn't hold back the
    // others.
    for (int i = 0; i < kChanges; ++i)
      db->document(path(i)).mergeIfUnchanged(
          frenchKey("Mien", db->account(), false),
          {{platform::docdb::FieldPath(std::vector<std::string>{"translations", "fr|~|one", "phrase"}),
            platform::docdb::Value("Avant")}});
    db->close();
  }
  backend->setOffline(false);
  for (int i = 0; i < kMet; ++i) colleague->document(path(i)).setData(frenchKey("Nouveau", "grace"), true, nullptr);
  waitForPendingWrites(*colleague);

  QMainWindow host;
  host.resize(800, 600);
  host.show();
  auto program = openProgram(dir, backend, keychain);
  auto& db = program.db;
  // Takes the label's object name and gives an empty text when there is no banner or no such
  // label.
  auto toldCard = [](const char* part) {
    QWidget* card = platform::ui::BannerPresenter::current();
    auto* label = card ? card->findChild<QLabel*>(QString::fromUtf8(part)) : nullptr;
    return label ? label->text().toStdString() : std::string();
  };
  const std::string counted = "Of 10 changes you made here before, 8 meet newer ones and wait for your answer; the other 2 were sent.";
  // Set during the polling and checked after it, because the wrong pairing of notice and window
  // may last only a moment and be gone when the final text appears.
  bool sendingBesideTheWindow = false;
  EXPECT_TRUE(test::waitUntil([&] {
    bool windowHolds = false;
    for (auto* w : QApplication::topLevelWidgets())
      if (qobject_cast<HeldChangesWindow*>(w) && w->isVisible()) windowHolds = true;
    // Both are read in the same poll, so the flag means that the window and the "being sent now"
    // text were there together.
    if (windowHolds && toldCard("bannerBody").find("being sent now") != std::string::npos) sendingBesideTheWindow = true;
    return toldCard("bannerBody") == counted;
  })) << toldCard("bannerBody");
  EXPECT_FALSE(sendingBesideTheWindow);
  // The window's source agrees with the notice: eight conflicts are left, and the two changes that
  // were sent leave none.
  EXPECT_EQ(db->heldWriteConflicts().size(), size_t(kMet));
  test::saveScreenshot(host, "restart-ten-changes-counted.png");
  program.auth->signOut();
  program.auth->waitUntilIdle();
  for (auto* w : QApplication::topLevelWidgets())
    if (qobject_cast<HeldChangesWindow*>(w)) w->close();
}

}  // namespace
}  // namespace tavrine
