// Two accounts take turns on one program: the colleague signs out of the
// colleague's program, the owner signs in on it, and back. Each one's writes
// go out as their own and land on the team server.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "platform/ui/BannerPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "platform/ui/CollectionView.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/Timestamp.h"
#include "platform/strings/Strings.h"

namespace tavrine {
// Named: the team road's files share one unity source.
namespace account_road {

namespace docdb = platform::docdb;
using e2e::click;
using e2e::eventually;
using e2e::keyOnServer;
using e2e::phraseOf;

// Signed out from the side menu of `program`'s home; its welcome is shown.
void signOut(e2e::RoadProgram& program) {
  QAbstractButton* confirm = nullptr;
  const auto confirmationShown = [&] {
    confirm = program.first<QAbstractButton>([](QAbstractButton* b) { return b->objectName() == "signOutButton"; });
    return confirm != nullptr;
  };
  // The side menu builds its rows again as the account's data settles: a
  // click may find its row replaced, and is then made on the new row.
  ROAD_STEP(eventually([&] {
    if (confirmationShown()) return true;
    if (QWidget* row = program.showing(QString::fromStdString(platform::strings::localized("sign_out")))) click(row);
    return eventually(confirmationShown, 3);
  }));
  program.shot("sign-out");
  click(confirm);
  ROAD_STEP(program.centerIs<WelcomeViewController>(30));
}

// Signed in through the welcome's sign-in form; home is shown.
void signIn(e2e::RoadProgram& program, const QString& email, const QString& password, const std::string& picture) {
  SignInViewController* form = nullptr;
  QPointer<QWidget> clicked;
  ROAD_STEP(eventually([&] {
    if (auto* shown = dynamic_cast<WelcomeViewController*>(program.center()); shown && shown->view() != clicked) {
      clicked = shown->view();
      click(shown->signInWithEmailOrPhone);
    }
    return (form = dynamic_cast<SignInViewController*>(program.center())) != nullptr;
  }));
  e2e::typeInto(form->usernameTextField, email);
  e2e::typeInto(form->passwordTextField, password);
  ROAD_STEP(eventually([&] { return form->signInButtonMac->isEnabled(); }));
  program.shot(picture);
  click(form->signInButtonMac);
  ROAD_STEP(program.centerIs<HomeViewController>(90));
}

// A new German value of the key through a program's own database client,
// as its key editor writes it: the outcome.
docdb::Status writeGerman(e2e::RoadProgram& program, const std::string& keyPath, const std::string& phrase,
                          const std::string& by = {}) {
  auto done = std::make_shared<e2e::Reply<docdb::Status>>();
  // Merged, so that only the German value is written: a whole document read
  // before the owner's editor saved would put back the owner's older texts,
  // which a translator of German may not change.
  // Under its writer's name, where one is given, as the key editor saves it.
  docdb::Map value = by.empty() ? e2e::withValue(docdb::Map(), "de|~|other", phrase)
                                : e2e::withValueBy(docdb::Map(), "de|~|other", phrase, by);
  program.db->document(keyPath).setData(std::move(value), true, [done](const docdb::Status& s) { done->set(s); });
  eventually([&] { return done->has_value(); }, 60);
  return done->value_or(docdb::Status(docdb::ErrorCode::Unavailable, "no answer"));
}

}  // namespace account_road

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadAccounts : public TeamRoad {};

TEST_F(TeamRoadAccounts, TwoAccountsTakeTurnsOnOneProgram) {
  using namespace account_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  std::string keyPath;
  {
    auto read = std::make_shared<e2e::Reply<std::string>>();
    owner->db->collection(keysPath).getDocuments(docdb::Source::Server,
                                                 [read](const docdb::QuerySnapshot& snapshot, const docdb::Status& st) {
                                                   auto all = snapshot.documents.all();
                                                   read->set(st.ok() && !all.empty() ? all.front().documentID() : "");
                                                 });
    ROAD_STEP(eventually([&] { return read->has_value(); }, 30));
    keyPath = keysPath + "/" + read->value_or("");
    ROAD_STEP(!read->value_or("").empty());
  }
  auto germanOnServer = [&] { return phraseOf(keyOnServer(*owner->db, keyPath), "de|~|other"); };

  // The colleague's own write from the colleague's program.
  colleague->activate();
  docdb::Status st = writeGerman(*colleague, keyPath, "Erst vom Kollegen");
  ASSERT_TRUE(st.ok()) << st.toString();

  // The colleague leaves; the owner signs in on the colleague's program.
  ASSERT_NO_FATAL_FAILURE(signOut(*colleague));
  ASSERT_NO_FATAL_FAILURE(signIn(*colleague, kOwnerEmail, kOwnerPassword, "owner-signs-in-here"));
  ROAD_STEP(eventually([&] { return colleague->showing(kProject) != nullptr; }, 60));
  colleague->shot("owner-home-on-colleagues-program");
  st = writeGerman(*colleague, keyPath, "Dann von der Chefin");
  EXPECT_TRUE(st.ok()) << "the owner's writes land from another's program: " << st.toString();
  EXPECT_EQ(germanOnServer(), "Dann von der Chefin");
  EXPECT_FALSE(colleague->first<QLabel>([](QLabel* l) { return e2e::plainText(l).contains("refused"); }))
      << "no refusal on screen";

  // And back: the colleague's writes land again too.
  ASSERT_NO_FATAL_FAILURE(signOut(*colleague));
  ASSERT_NO_FATAL_FAILURE(signIn(*colleague, kColleagueEmail, kColleaguePassword, "colleague-signs-in-again"));
  st = writeGerman(*colleague, keyPath, "Wieder vom Kollegen");
  EXPECT_TRUE(st.ok()) << st.toString();
  EXPECT_EQ(germanOnServer(), "Wieder vom Kollegen");
  colleague->shot("colleague-home-again");
}

// With the team server away, the colleague signs out at once: the question
// counts the changes not yet sent, and they stay kept for the colleague. The
// server back, the owner signs in on the colleague's program and saves one of
// the same texts anew; when the colleague signs in again, the change of the
// text nobody else touched goes out, and the other is not sent over the
// owner's newer one: the colleague sees both and takes the owner's.
TEST_F(TeamRoadAccounts, ChangesHeldAtAnOfflineSignOutGoOutUnlessANewerOneCameMeanwhile) {
  using namespace account_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  std::vector<std::string> keyPaths;
  for (const auto& key : e2e::serverDocuments(*owner->db, keysPath)) keyPaths.push_back(keysPath + "/" + key.documentID());
  ROAD_STEP(keyPaths.size() >= 2);
  const std::string contested = keyPaths[0], untouched = keyPaths[1];
  auto germanOnServer = [&](const std::string& path) { return phraseOf(keyOnServer(*owner->db, path), "de|~|other"); };
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() == 0; }, 30));

  // --- The server goes away; the colleague changes two texts and signs out.
  server->stop();
  colleague->activate();
  for (const auto& [path, text] : {std::pair{contested, "Vom Kollegen, offline"}, std::pair{untouched, "Auch offline"}})
    colleague->db->document(path).setData(e2e::withValue(docdb::Map(), "de|~|other", text), true,
                                          [](const docdb::Status&) {});
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() == 2; }));
  QAbstractButton* confirm = nullptr;
  const auto confirmationShown = [&] {
    confirm = colleague->first<QAbstractButton>([](QAbstractButton* b) { return b->objectName() == "signOutButton"; });
    return confirm != nullptr;
  };
  // One click on the row, then a moment for the question: a second one would
  // ask again, and the first question would stay under the second.
  ROAD_STEP(eventually([&] {
    if (confirmationShown()) return true;
    if (QWidget* row = colleague->showing(QString::fromStdString(platform::strings::localized("sign_out")))) click(row);
    return eventually(confirmationShown, 3);
  }));
  auto* question = qobject_cast<QMessageBox*>(confirm->window());
  ROAD_STEP(question);
  EXPECT_EQ(question->informativeText(), "2 changes made here are not sent yet. They stay on this computer and go out "
                                         "when you sign in here again.");
  colleague->shot("sign-out-offline-question");
  const auto clicked = std::chrono::steady_clock::now();
  click(confirm);
  ROAD_STEP(colleague->centerIs<WelcomeViewController>(30));
  // The sign-out's own short wait aside, nothing waits on the server.
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(8));
  EXPECT_GE(colleague->db->heldWriteCount(), 2u) << "the changes are kept for the colleague";
  // The notice after it counts as the question did: the colleague's two changes,
  // not the sign-out's own removal of this computer's notification token.
  // (This process runs both programs: the notice is on whichever window is active.)
  QLabel* kept = nullptr;
  auto noticeSaying = [&](const char* words) {
    return eventually([&] {
      QWidget* card = platform::ui::BannerPresenter::current();
      kept = card ? card->findChild<QLabel*>("bannerBody") : nullptr;
      return kept && e2e::plainText(kept).contains(words);
    }, 10);
  };
  ROAD_STEP(noticeSaying("made here by the account that signed out")) << "the notice of the kept changes";
  EXPECT_TRUE(e2e::plainText(kept).startsWith("2 changes were made here")) << e2e::plainText(kept).toStdString();
  colleague->shot("signed-out-offline");

  // --- The server is back; the owner saves the contested text on the colleague's program.
  ASSERT_TRUE(server->start()) << server->log();
  // One click: a sign-in asked for tries the server at once, though the connection failed while it was away.
  ASSERT_NO_FATAL_FAILURE(signIn(*colleague, kOwnerEmail, kOwnerPassword, "owner-signs-in-after-outage"));
  // The next account hears of the same two changes, not of the sign-out's own write beside them.
  ROAD_STEP(noticeSaying("made here by another account")) << "the notice of another account's changes";
  EXPECT_TRUE(e2e::plainText(kept).startsWith("2 changes made here by another account")) << e2e::plainText(kept).toStdString();
  docdb::Status st = writeGerman(*colleague, contested, "Von der Chefin, neuer", ownerUserId);
  ASSERT_TRUE(st.ok()) << st.toString();
  ASSERT_NO_FATAL_FAILURE(signOut(*colleague));

  // --- The colleague signs in again.
  ASSERT_NO_FATAL_FAILURE(signIn(*colleague, kColleagueEmail, kColleaguePassword, "colleague-signs-in-after-outage"));
  QWidget* conflict = nullptr;
  ROAD_STEP(eventually([&] { return (conflict = e2e::heldChangesWindow()) != nullptr; }, 30)) << "the colleague is asked about the contested text";
  // In the words of the key editor: the key, the language, both texts; no field paths or stamps.
  // Theirs names its writer, another account of this program, once its name is read.
  QString asked;
  ROAD_STEP(eventually([&] {
    asked = e2e::heldChangesAsked(conflict);
    return asked.contains(QString::fromUtf8(", by Grace Hopper, "));
  }, 30)) << asked.toStdString();
  EXPECT_TRUE(asked.contains(QString::fromUtf8("German")) &&
              asked.contains(QString::fromUtf8("Yours: \u201cVom Kollegen, offline\u201d")) &&
              asked.contains(QString::fromUtf8("Theirs: \u201cVon der Chefin, neuer\u201d, by Grace Hopper, ")))
      << asked.toStdString();
  for (const char* internal : {"translations.", "|~|", "Timestamp", "createdBy", "modifiedBy"})
    EXPECT_FALSE(asked.contains(QString::fromUtf8(internal))) << internal << " in " << asked.toStdString();
  pictures.take("colleague-held-change-meets-newer", conflict);
  ROAD_STEP(eventually([&] { return germanOnServer(untouched) == "Auch offline"; }, 60))
      << "the change nobody else touched goes out as the colleague's";
  EXPECT_EQ(germanOnServer(contested), "Von der Chefin, neuer") << "not replaced while the colleague chooses";
  ASSERT_NO_FATAL_FAILURE(e2e::answerHeldChange(conflict, 0, "takeTheirsButton"));
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() == 0 && colleague->db->heldWriteCount() == 0; }, 30));
  EXPECT_EQ(germanOnServer(contested), "Von der Chefin, neuer") << "the owner's newer text stays";
}

// The owner's open key editor shows the colleague's saves as they arrive: a
// value the owner is not in follows at once; one the owner is typing in keeps
// the owner's text, with the colleague's beside it to take or keep.
TEST_F(TeamRoadAccounts, AnOpenEditorShowsAColleaguesChange) {
  using namespace account_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  owner->activate();
  ROAD_STEP(owner->backUntil([&] { return owner->center() == static_cast<platform::ui::ViewController*>(ownerHome); }));
  ASSERT_NO_FATAL_FAILURE(owner->openProject(ownerHome, kProject));
  click(owner->showing("Manage translations"));
  ManageKeysViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = owner->first<ManageKeysViewController>();
    return list && list->currentSnapshot().keys.size() == static_cast<size_t>(importedKeys);
  }, 30));
  const std::string keyId = list->currentSnapshot().keys.front()->id;
  const std::string keyPath = "projects/" + projectId + "/translationKeys/" + keyId;
  ROAD_STEP(eventually([&] { return list->mainView->cellForItem({0, 0}) != nullptr; }));
  click(list->mainView->cellForItem({0, 0}));
  auto* presenter = list->findChild<KeyEditorPresenter*>();
  ROAD_STEP(presenter);
  // A value's field by the value's id ("de|~|other": the form the writes change).
  auto field = [&](const std::string& language) -> QTextEdit* {
    QWidget* editor = presenter->editorView();
    if (!editor) return nullptr;
    const QString name = QString::fromStdString("translationText:" + language + "|~|other");
    for (auto* edit : editor->findChildren<QTextEdit*>())
      if (edit->objectName() == name && edit->isVisible()) return edit;
    return nullptr;
  };
  QTextEdit* german = nullptr;
  ROAD_STEP(eventually([&] { return (german = field("de")) && field("en") && !field("en")->toPlainText().isEmpty(); }));

  // The owner types in French; the colleague's German arrives in the open editor.
  QTextEdit* french = field("fr");
  ROAD_STEP(french);
  click(french->viewport());
  QTest::keyClick(french, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(french, "Lancer la routine");
  docdb::Status st = writeGerman(*colleague, keyPath, "Vom Kollegen");
  ASSERT_TRUE(st.ok()) << st.toString();
  ROAD_STEP(eventually([&] { return (german = field("de")) && german->toPlainText() == "Vom Kollegen"; }, 30))
      << "the open editor shows the colleague's German";
  EXPECT_EQ(field("fr")->toPlainText(), "Lancer la routine") << "the owner's typing stays";
  owner->shot("editor-follows-colleague");

  // The owner types in German; the colleague's next German waits beside it.
  click(german->viewport());
  QTest::keyClick(german, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(german, "Von der Chefin");
  // Saved as the key editor saves it: by the colleague, now.
  const auto theirsAt = docdb::Timestamp::now();
  {
    docdb::Map theirs = e2e::withValue(docdb::Map(), "de|~|other", "Noch einmal vom Kollegen");
    auto values = theirs["translations"].mapValue();
    auto value = values["de|~|other"].mapValue();
    value["modifiedBy"] = colleagueUserId;
    value["modifiedDate"] = theirsAt;
    values["de|~|other"] = docdb::Value(std::move(value));
    theirs["translations"] = docdb::Value(std::move(values));
    auto done = std::make_shared<e2e::Reply<docdb::Status>>();
    colleague->db->document(keyPath).setData(theirs, true, [done](const docdb::Status& s) { done->set(s); });
    ROAD_STEP(eventually([&] { return done->has_value(); }, 60));
    ASSERT_TRUE(done->value().ok()) << done->value().toString();
  }
  TranslationValueCell* row = nullptr;
  ROAD_STEP(eventually([&] {
    german = field("de");
    row = german ? qobject_cast<TranslationValueCell*>(german->parentWidget()->parentWidget()) : nullptr;
    return row && row->colleagueChangeContainer->isVisible();
  }, 30)) << "the colleague's text is offered beside the owner's";
  EXPECT_EQ(german->toPlainText(), "Von der Chefin");
  // Who and when, as the window of held changes says them.
  ROAD_STEP(eventually([&] { return row->colleagueChangeLabel->text().startsWith("Changed by Jean Bartik meanwhile, "); }))
      << row->colleagueChangeLabel->text().toStdString();
  EXPECT_TRUE(row->colleagueChangeLabel->text().endsWith(QString::fromUtf8("\u201cNoch einmal vom Kollegen\u201d")))
      << row->colleagueChangeLabel->text().toStdString();
  owner->shot("editor-colleague-change-beside");
  // Leaving the field while the question is open sends none of it: the colleague's text stands.
  click(field("fr")->viewport());
  // The German field's end is taken in (the editor saves what changed then) and nothing stays pending.
  QTest::qWait(2000);
  ROAD_STEP(eventually([&] { return owner->db->pendingWriteCount() == 0; }, 30));
  EXPECT_EQ(phraseOf(keyOnServer(*owner->db, keyPath), "de|~|other"), "Noch einmal vom Kollegen")
      << "the owner's German stays on the owner's program until they choose";
  ROAD_STEP(eventually([&] {
    german = field("de");
    row = german ? qobject_cast<TranslationValueCell*>(german->parentWidget()->parentWidget()) : nullptr;
    return row && row->colleagueChangeContainer->isVisible();
  })) << "still asked";
  EXPECT_EQ(german->toPlainText(), "Von der Chefin");
  // The choice comes a while after the typing: the text kept is dated at the choice.
  QTest::qWait(1500);
  const auto chosenAt = docdb::Timestamp::now();
  click(row->keepOwnTextButton);
  ROAD_STEP(eventually([&] { return !row->colleagueChangeContainer->isVisible(); }));
  auto* close = owner->window->findChild<QToolButton*>("closeKeyEditorButton");
  ROAD_STEP(close && e2e::onScreen(close));
  click(close);
  ROAD_STEP(eventually([&] { return presenter->editorView() == nullptr && presenter->pendingSaves() == 0; }, 30));
  ROAD_STEP(eventually([&] { return phraseOf(keyOnServer(*owner->db, keyPath), "de|~|other") == "Von der Chefin"; }, 30))
      << "kept: the owner's German is stored";
  const docdb::Map stored = keyOnServer(*owner->db, keyPath);
  const auto& values = stored.at("translations").mapValue();
  EXPECT_EQ(values.at("de|~|other").mapValue().at("modifiedBy"), docdb::Value(ownerUserId)) << "as the owner's own";
  ASSERT_TRUE(values.at("de|~|other").mapValue().count("modifiedDate"));
  const auto keptAt = values.at("de|~|other").mapValue().at("modifiedDate").timestampValue();
  EXPECT_GE(keptAt.seconds(), chosenAt.seconds()) << "dated at the choice";
  EXPECT_TRUE(theirsAt < keptAt) << "after the colleague's text it answers";
  EXPECT_EQ(phraseOf(stored, "fr|~|other"), "Lancer la routine");
}

}  // namespace tavrine
