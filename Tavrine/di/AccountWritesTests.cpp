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

// The question reads as the user knows the change: the key, the language and
// form, both texts, who made theirs and when; never the record's bookkeeping
// (who created a value when, ids, stamps in their stored form).
TEST(HeldConflictQuestion, NamesTheKeyLanguageBothTextsAndWhoMadeTheirsWhen) {
  using C = platform::docdb::HeldWriteConflict;
  using platform::docdb::Timestamp;
  using platform::docdb::Value;
  C stamps{7, {{"projects/p/translationKeys/k1", "modifiedDate", Value(int64_t(1)), Value(int64_t(2))},
               {"projects/p/translationKeys/k1", "modifiedBy", Value("u1"), Value("u2")},
               {"projects/p/translationKeys/k1", "translations.de|~|one.createdBy", Value("HmFWx"), Value("u2")}}};
  EXPECT_FALSE(heldConflictQuestion(stamps)) << "only who changed it when: kept without a question";
  const Timestamp at(1767363780, 0);
  C texts{8, {{"projects/p/translationKeys/welcome.title", "translations.de|~|one.phrase", Value("Starten"), Value("Beginnen")},
              {"projects/p/translationKeys/welcome.title", "translations.de|~|one.createdBy", Value("HmFWx"), Value("u2")},
              {"projects/p/translationKeys/welcome.title", "translations.de|~|one.creationDate", Value(at), Value(at)},
              {"projects/p/translationKeys/welcome.title", "translations.de|~|one.modifiedBy", Value("u1"), Value("u2")},
              {"projects/p/translationKeys/welcome.title", "translations.de|~|one.modifiedDate", Value(at), Value(at)},
              {"projects/p/translationKeys/welcome.title", "translations.de|~|one.providedBy", Value("human"), Value("deepl")},
              {"projects/p/translationKeys/welcome.title", "translations.ru|~|few.phrase", std::nullopt, Value("x")},
              {"notes/%25d%20done", "text", Value("a"), std::nullopt},
              {"projects/p/translationKeys/welcome.title", "modifiedBy", Value("u1"), Value("u3")}}};
  const auto question = heldConflictQuestion(texts, [](const std::string& id) {
    return id == "u2" ? std::string("Grace Hopper") : std::string();
  });
  ASSERT_TRUE(question);
  const std::string when = QLocale().toString(QDateTime::fromSecsSinceEpoch(at.seconds()), QLocale::ShortFormat).toStdString();
  EXPECT_EQ(question->details,
            "\u201cwelcome.title\u201d, German (one)\nYours: \u201cStarten\u201d\nTheirs: \u201cBeginnen\u201d, by Grace Hopper on " +
                when +
                "\n\n"
                "\u201cwelcome.title\u201d, Russian (few)\nYours: nothing\nTheirs: \u201cx\u201d\n\n"
                "\u201c%d done\u201d, text\nYours: \u201ca\u201d\nTheirs: nothing");
  for (const char* internal : {"createdBy", "HmFW", "Timestamp", "translations.", "|~|", "u2", "u3"})
    EXPECT_EQ(question->details.find(internal), std::string::npos) << internal << " in " << question->details;
}

// The question on screen: its texts plain and whole, "Take theirs" by default,
// each answer by the mouse and by the keys, Escape taking theirs.
TEST(HeldConflictQuestion, TheQuestionIsAnsweredWithTheMouseOrTheKeys) {
  HeldConflictQuestion question{"Your change meets a newer one", "Keep yours, or take theirs?",
                                "\u201cwelcome.title\u201d, German (one)\nYours: \u201cStarten\u201d\n"
                                "Theirs: \u201cBeginnen\u201d, by Grace Hopper on 02/01/2027 14:23"};
  QWidget window;
  window.resize(800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const char* answer : {"mouse keep", "mouse take", "Return", "Escape"}) {
    SCOPED_TRACE(answer);
    std::vector<bool> answers;
    QPointer<QMessageBox> box = showHeldConflictQuestion(question, &window, [&](bool keep) { answers.push_back(keep); });
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->informativeText().toStdString(), question.details);
    EXPECT_EQ(box->defaultButton()->objectName(), "takeTheirsButton");
    auto* keep = box->findChild<QPushButton*>("keepMineButton");
    auto* take = box->findChild<QPushButton*>("takeTheirsButton");
    ASSERT_TRUE(keep && take);
    if (std::string(answer) == "mouse keep") {
      tavrine::test::saveScreenshot(*box, "held-change-meets-newer.png");
      QTest::mouseClick(keep, Qt::LeftButton, {}, keep->rect().center());
    } else if (std::string(answer) == "mouse take") {
      QTest::mouseClick(take, Qt::LeftButton, {}, take->rect().center());
    } else {
      QTest::keyClick(box, std::string(answer) == "Return" ? Qt::Key_Return : Qt::Key_Escape);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box; }, 3000));
    EXPECT_EQ(answers, std::vector<bool>{std::string(answer) == "mouse keep"});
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
