// The database follows the signed-in account on one program's data folder.
#include "Tavrine/di/AccountWrites.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QLocale>

#include <gtest/gtest.h>

#include <future>

#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/Auth.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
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

TEST(HeldWritesNotice, SaysWhatBecameOfTheWritesOfEachSwitch) {
  struct Case {
    Database::AccountSwitch turn;
    bool signedIn;
    std::string title;  // "": nothing said
    std::string body;
  } cases[] = {
      {{0, 0, 0}, true, "", ""},
      {{1, 1, 0}, false, "Changes kept for the account that signed out",
       "1 change was made here by the account that signed out and not sent yet. It stays on this computer and goes "
       "out when that account signs in here again."},
      {{3, 3, 0}, true, "Changes kept for the account that signed out",
       "3 changes were made here by the account that signed out and not sent yet. They stay on this computer and go "
       "out when that account signs in here again; nothing of it is sent as yours."},
      {{0, 2, 0}, true, "Changes of another account are kept",
       "2 changes made here by another account wait until that account signs in here again; nothing of it is sent "
       "as yours."},
      {{0, 2, 0}, false, "", ""},
      {{0, 0, 1}, true, "Your changes are being sent", "1 change you made here before is being sent now."},
  };
  for (const auto& c : cases) {
    auto notice = heldWritesNotice(c.turn, c.signedIn);
    EXPECT_EQ(notice ? notice->title : "", c.title);
    EXPECT_EQ(notice ? notice->body : "", c.body);
  }
}

platform::identity::AuthResult waitForSignIn(const std::function<void(platform::identity::AuthResultCompletion)>& call) {
  std::promise<platform::identity::AuthResult> done;
  call([&](std::optional<platform::identity::AuthResult> r, std::exception_ptr e) {
    if (e || !r) done.set_exception(e ? e : std::make_exception_ptr(std::runtime_error("no result")));
    else done.set_value(*r);
  });
  return done.get_future().get();
}

// Two accounts take turns on one data folder in the embedded default: the
// one signed in sends as itself, and what the other left unsent waits for it.
TEST(AccountWrites, TheAccountSignedInSendsAsItselfAndAnothersUnsentWritesWait) {
  const auto dir = test::makeTempDir("turns");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto db = Database::open({dir / "cache", backend});
  platform::identity::EmbeddedIdentityOptions options;
  options.folder = dir / "identity";
  options.hashCost = platform::identity::PasswordHashCost::minimum();
  auto auth = platform::identity::Auth::make(std::make_shared<platform::identity::EmbeddedIdentityService>(options),
                                             std::make_shared<platform::prefs::InMemoryKeychain>());
  followSignIns(auth, db);
  auth->waitUntilIdle();
  auto other = Database::open({dir / "colleague", backend});

  const auto alice = waitForSignIn([&](auto done) { auth->createUser("alice@example.com", "secret-1234", done); });
  EXPECT_EQ(db->account(), alice.user->uid()) << "set before the sign-in's completion";
  EXPECT_EQ(idTokenAsDatabaseAccount(auth, db), platform::identity::idTokenFor(auth));
  backend->setOffline(true);
  db->document("notes/alice").setData({{"by", "alice"}}, nullptr);
  auth->signOut();
  auth->waitUntilIdle();
  EXPECT_EQ(db->account(), "");
  const auto bob = waitForSignIn([&](auto done) { auth->createUser("bob@example.com", "secret-5678", done); });
  EXPECT_EQ(db->heldWriteCount(), 1u);
  db->document("notes/bob").setData({{"by", "bob"}}, nullptr);
  backend->setOffline(false);
  waitForPendingWrites(*db);
  EXPECT_TRUE(onBackend(*other, "notes/bob"));
  EXPECT_FALSE(onBackend(*other, "notes/alice"))
      << "not sent while Bob is signed in";

  auth->signOut();
  waitForSignIn([&](auto done) { auth->signIn("alice@example.com", "secret-1234", done); });
  waitForPendingWrites(*db);
  EXPECT_TRUE(onBackend(*other, "notes/alice"));
  EXPECT_EQ(db->heldWriteCount(), 0u);
  (void)bob;
}

}  // namespace
}  // namespace tavrine
