// Two members save the same text: a save that finds the text changed on the
// server since its writer last saw it is not applied, whether it waited for a
// reconnect or crossed the other save; the writer's program shows both texts
// and asks, and only "Keep mine" sends it, as the writer's own.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/docdb/Database.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

namespace tavrine {
// Named: the team road's files share one unity source.
namespace conflict_road {

namespace docdb = platform::docdb;
using e2e::click;
using e2e::eventually;
using e2e::keyOnServer;
using e2e::phraseOf;

// The question about changes that met newer ones, open over any program's window.
QWidget* conflictQuestion() { return e2e::heldChangesWindow(); }

// Who the server says last changed the key's value `valueId`.
std::string authorOf(const docdb::Map& key, const std::string& valueId) {
  auto values = key.find("translations");
  if (values == key.end() || !values->second.ifMap()) return {};
  auto value = values->second.mapValue().find(valueId);
  if (value == values->second.mapValue().end() || !value->second.ifMap()) return {};
  auto by = value->second.mapValue().find("modifiedBy");
  return by != value->second.mapValue().end() && by->second.ifString() ? by->second.stringValue() : std::string();
}

// The project's keys listed in `program`, from its home.
ManageKeysViewController* listKeys(e2e::RoadProgram& program, HomeViewController* home, const QString& project, int keys) {
  program.openProject(home, project);
  click(program.showing("Manage translations"));
  ManageKeysViewController* list = nullptr;
  eventually([&] {
    list = program.first<ManageKeysViewController>();
    return list && list->currentSnapshot().keys.size() == static_cast<size_t>(keys);
  }, 30);
  return list;
}

// The key's German text, as the program's key editor saves it: the edited key
// and the version it was loaded as.
void saveGermanAsTheEditorDoes(e2e::RoadProgram& program, const TranslationKeyViewModel& loaded,
                               const std::string& userId, const std::string& text,
                               std::vector<platform::rx::Disposable>& saves) {
  TranslationKeyViewModel edited = loaded;
  auto it = edited.translationValues.find("de|~|other");
  ASSERT_NE(it, edited.translationValues.end());
  it->second = it->second.withPlainPhrase(text, TranslationProvidedBy::human, userId);
  auto provider = program.factory->translationKeyProvider2();
  provider->expectEdit(edited, loaded);
  saves.push_back(provider->save(edited).subscribe([](const TranslationKeyViewModel&) {}, [](std::exception_ptr) {}));
}

}  // namespace conflict_road

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadConflicts : public TeamRoad {};

// The colleague's program alone loses the server (a relay between them is
// cut) while the colleague types a German text in the key editor and closes
// it; the owner, online, saves the same text. Once the colleague's program
// is back, its save is not applied over the owner's: the colleague sees both
// texts and keeps theirs, which then is stored as the colleague's.
TEST_F(TeamRoadConflicts, AChangeMadeWhileTheConnectionWasDownMeetsTheOwnersNewerOneWithAChoice) {
  using namespace conflict_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  e2e::RoadRelay relay(server->port());
  ::setenv("TAVRINE_SERVER", relay.address().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(startAgain(colleague, "colleague"));
  e2e::pointProgramsAt(*server);
  auto* home = colleague->centerIs<HomeViewController>(90);
  ROAD_STEP(home);
  ROAD_STEP(eventually([&] { return colleague->showing(kProject) != nullptr; }, 60));
  colleague->activate();
  ManageKeysViewController* list = listKeys(*colleague, home, kProject, importedKeys);
  ROAD_STEP(list);
  const std::string keyId = list->currentSnapshot().keys.front()->id;
  const std::string keyPath = "projects/" + projectId + "/translationKeys/" + keyId;
  ROAD_STEP(eventually([&] { return list->mainView->cellForItem({0, 0}) != nullptr; }));
  click(list->mainView->cellForItem({0, 0}));
  auto* presenter = list->findChild<KeyEditorPresenter*>();
  ROAD_STEP(presenter);
  auto field = [&](const char* language) -> QTextEdit* {
    QWidget* editor = presenter->editorView();
    if (!editor) return nullptr;
    const QString name = QStringLiteral("translationText:%1|~|other").arg(language);
    for (auto* edit : editor->findChildren<QTextEdit*>())
      if (edit->objectName() == name && edit->isVisible()) return edit;
    return nullptr;
  };
  auto german = [&] { return field("de"); };
  ROAD_STEP(eventually([&] { return german() && field("en") && !field("en")->toPlainText().isEmpty(); }));
  auto germanOnServer = [&] { return phraseOf(keyOnServer(*owner->db, keyPath), "de|~|other"); };
  const std::string before = germanOnServer();

  // --- Offline, the colleague types and closes the editor: the save waits.
  relay.cut();
  click(german()->viewport());
  QTest::keyClick(german(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(german(), "Vom Kollegen, offline");
  auto* close = colleague->window->findChild<QToolButton*>("closeKeyEditorButton");
  ROAD_STEP(close && e2e::onScreen(close));
  click(close);
  ROAD_STEP(eventually([&] { return presenter->editorView() == nullptr; }, 30));
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() > 0; }));
  colleague->shot("offline-change-waits");

  // --- The owner, online, saves the same text.
  auto owners = e2e::withValue(docdb::Map(), "de|~|other", "Von der Chefin");
  auto done = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document(keyPath).setData(owners, true, [done](const docdb::Status& s) { done->set(s); });
  ROAD_STEP(eventually([&] { return done->has_value(); }, 30));
  ASSERT_TRUE(done->value().ok()) << done->value().toString();
  ASSERT_NE(before, "Von der Chefin");

  // --- The colleague's program is back: asked, and nothing replaced meanwhile.
  relay.restore();
  QWidget* question = nullptr;
  ROAD_STEP(eventually([&] { return (question = conflictQuestion()) != nullptr; }, 90))
      << "the colleague is asked once the save meets the owner's newer text";
  EXPECT_TRUE(e2e::heldChangesAsked(question).contains(QString::fromUtf8("Yours: \u201cVom Kollegen, offline\u201d")) &&
              e2e::heldChangesAsked(question).contains(QString::fromUtf8("Theirs: \u201cVon der Chefin\u201d")))
      << e2e::heldChangesAsked(question).toStdString();
  pictures.take("colleague-offline-change-meets-newer", question);
  QTest::qWait(1500);
  EXPECT_EQ(germanOnServer(), "Von der Chefin") << "the owner's text stands while the colleague chooses";
  ASSERT_NO_FATAL_FAILURE(e2e::answerHeldChange(question, 0, "keepMineButton"));
  ROAD_STEP(eventually([&] { return germanOnServer() == "Vom Kollegen, offline"; }, 60)) << "kept: sent now";
  EXPECT_EQ(authorOf(keyOnServer(*owner->db, keyPath), "de|~|other"), colleagueUserId) << "as the colleague's own";
  EXPECT_EQ(conflictQuestion(), nullptr);
}

// The owner and the colleague save the same German text at the same moment,
// each from the version their program loaded, as their key editors save:
// one lands; the other program asks, and taking theirs leaves the text that
// landed, under its writer's name.
TEST_F(TeamRoadConflicts, TwoSavesOfOneTextCrossingAreNotSilentlyReplaced) {
  using namespace conflict_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  owner->activate();
  ROAD_STEP(owner->backUntil([&] { return owner->center() == static_cast<platform::ui::ViewController*>(ownerHome); }));
  ManageKeysViewController* ownersList = listKeys(*owner, ownerHome, kProject, importedKeys);
  ROAD_STEP(ownersList);
  colleague->activate();
  ManageKeysViewController* colleaguesList = listKeys(*colleague, colleagueHome, kProject, importedKeys);
  ROAD_STEP(colleaguesList);
  // A German text both programs show.
  const std::string keyId = ownersList->currentSnapshot().keys.front()->id;
  const std::string keyPath = "projects/" + projectId + "/translationKeys/" + keyId;
  auto first = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document(keyPath).setData(e2e::withValue(docdb::Map(), "de|~|other", "Ausgangstext"), true,
                                       [first](const docdb::Status& s) { first->set(s); });
  ROAD_STEP(eventually([&] { return first->has_value() && first->value().ok(); }, 30));
  // The key as each program reads it from the server, as its editor loads it.
  auto loaded = [&](e2e::RoadProgram& program) {
    KeyConversionContext context;
    context.languageProvider = &LanguageProviderImpl::shared();
    auto key = TranslationKeyDbModel::initFromDictionary(keyOnServer(*program.db, keyPath)).toViewModel(context);
    // Its place, as the key list knows it.
    key.id = keyId;
    key.projectId = projectId;
    return key;
  };
  const TranslationKeyViewModel ownersKey = loaded(*owner), colleaguesKey = loaded(*colleague);
  ROAD_STEP(ownersKey.translationValues.contains("de|~|other") && colleaguesKey.translationValues.contains("de|~|other"));

  std::vector<platform::rx::Disposable> saves;
  ASSERT_NO_FATAL_FAILURE(saveGermanAsTheEditorDoes(*owner, ownersKey, ownerUserId, "Gleichzeitig: Chefin", saves));
  ASSERT_NO_FATAL_FAILURE(
      saveGermanAsTheEditorDoes(*colleague, colleaguesKey, colleagueUserId, "Gleichzeitig: Kollege", saves));
  QWidget* question = nullptr;
  ROAD_STEP(eventually([&] { return (question = conflictQuestion()) != nullptr; }, 60)) << "the later save asks";
  const std::string landed = phraseOf(keyOnServer(*owner->db, keyPath), "de|~|other");
  const bool ownerFirst = landed == "Gleichzeitig: Chefin";
  ASSERT_TRUE(ownerFirst || landed == "Gleichzeitig: Kollege") << landed;
  const QString mine = ownerFirst ? "Gleichzeitig: Kollege" : "Gleichzeitig: Chefin";
  EXPECT_TRUE(e2e::heldChangesAsked(question).contains(QString::fromUtf8("Yours: \u201c") + mine + QString::fromUtf8("\u201d")) &&
              e2e::heldChangesAsked(question).contains(QString::fromUtf8("Theirs: \u201c") + QString::fromStdString(landed) +
                                                   QString::fromUtf8("\u201d")))
      << e2e::heldChangesAsked(question).toStdString();
  pictures.take("crossing-saves-question", question);
  ASSERT_NO_FATAL_FAILURE(e2e::answerHeldChange(question, 0, "takeTheirsButton"));
  ROAD_STEP(eventually([&] { return owner->db->pendingWriteCount() == 0 && colleague->db->pendingWriteCount() == 0; }, 30));
  QTest::qWait(1000);
  EXPECT_EQ(phraseOf(keyOnServer(*owner->db, keyPath), "de|~|other"), landed) << "taken: theirs stays";
  EXPECT_EQ(authorOf(keyOnServer(*owner->db, keyPath), "de|~|other"), ownerFirst ? ownerUserId : colleagueUserId);
  EXPECT_EQ(conflictQuestion(), nullptr) << "asked once, on one program";
}

}  // namespace tavrine
