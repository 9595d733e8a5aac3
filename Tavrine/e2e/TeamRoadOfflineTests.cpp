// The team road without its server: both members quit, the team server goes
// away, both start their programs again and edit keys in the key editor (the
// same key among them); the server comes back on the same database and
// address, and both programs end with the same keys, every edit applied
// once.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <cstring>
#include <map>
#include <set>
#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "docdb.pb.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "server/Pg.h"

namespace tavrine {
// Named: the team road's files share one unity source.
namespace offline_road {

namespace docdb = platform::docdb;
using e2e::click;
using e2e::eventually;
using server::PgConnection;
using server::PgParam;

// Each key's non-empty values by value id ("de|~|other").
using e2e::KeyValues;

KeyValues valuesOfRecords(const std::map<std::string, docdb::Map>& keys) {
  KeyValues out;
  for (const auto& [id, fields] : keys) {
    auto& values = out[id];
    auto found = fields.find("translations");
    if (found == fields.end() || found->second.type() != docdb::Value::Type::Map) continue;
    for (const auto& [valueId, value] : found->second.mapValue()) {
      if (value.type() != docdb::Value::Type::Map) continue;
      const auto& v = value.mapValue();
      auto phrase = v.find("phrase");
      auto deleted = v.find("isDeleted");
      if (deleted != v.end() && deleted->second == docdb::Value(true)) continue;
      if (phrase != v.end() && phrase->second.type() == docdb::Value::Type::String &&
          !phrase->second.stringValue().empty())
        values[valueId] = phrase->second.stringValue();
    }
  }
  return out;
}

// The project's keys as a member's program keeps them in its own store.
KeyValues storedIn(docdb::Database& db, const std::string& keysPath) {
  auto read = std::make_shared<e2e::Reply<std::map<std::string, docdb::Map>>>();
  db.collection(keysPath).getDocuments(docdb::Source::Cache,
                                       [read](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
                                         std::map<std::string, docdb::Map> keys;
                                         if (status.ok())
                                           for (const auto& d : snapshot.documents) keys[d.documentID()] = d.data();
                                         read->set(std::move(keys));
                                       });
  eventually([&] { return read->has_value(); }, 30);
  return valuesOfRecords(read->value_or(std::map<std::string, docdb::Map>{}));
}

// The project's keys as the team server's database holds them.
KeyValues storedOnTheServer(PgConnection& pg, const std::string& keysPath) {
  std::map<std::string, docdb::Map> keys;
  auto rows = pg.exec("SELECT body FROM documents WHERE collection = $1", {PgParam::bytes(keysPath)});
  for (int i = 0; i < rows.rows(); ++i) {
    docdb::wire::Document d;
    const auto body = rows.bytes(i, 0);
    if (!d.ParseFromArray(body.data(), static_cast<int>(body.size()))) continue;
    docdb::Map fields;
    if (!docdb::internal::decodeFields(d.fields(), fields)) continue;
    keys[docdb::internal::decodePath(d.path()).lastSegment()] = std::move(fields);
  }
  return valuesOfRecords(keys);
}

// One document as the team server's database holds it (empty when it has none).
docdb::Map documentOnTheServer(PgConnection& pg, const std::string& path) {
  docdb::Map fields;
  auto rows = pg.exec("SELECT body FROM documents WHERE path = $1", {PgParam::bytes(path)});
  docdb::wire::Document d;
  if (rows.rows() == 1 && d.ParseFromArray(rows.bytes(0, 0).data(), static_cast<int>(rows.bytes(0, 0).size())))
    docdb::internal::decodeFields(d.fields(), fields);
  return fields;
}

// How often each key changed on the server after `version`, by the client
// that changed it.
std::map<std::string, std::map<std::string, int>> changesSince(PgConnection& pg, int64_t version,
                                                               const std::string& keysPath) {
  std::map<std::string, std::map<std::string, int>> out;
  auto rows = pg.exec("SELECT event, origin FROM docdb_changes WHERE version > $1", {PgParam::integer(version)});
  for (int i = 0; i < rows.rows(); ++i) {
    docdb::wire::WatchEvent event;
    const auto bytes = rows.bytes(i, 0);
    if (!event.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) continue;
    for (const auto& change : event.changes()) {
      const auto path = docdb::internal::decodePath(change.path());
      if (path.parent().canonical() == keysPath) ++out[path.lastSegment()][std::string(rows.bytes(i, 1))];
    }
  }
  return out;
}

platform::ui::IndexPath rowOfKey(ManageKeysViewController& list, const std::string& id) {
  const auto& keys = list.currentSnapshot().keys;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i]->id == id) return {0, static_cast<int>(i)};
  return {0, -1};
}


// From home: the project's card, then its "Manage translations"; the list of its keys.
ManageKeysViewController* openKeyList(e2e::RoadProgram& program, HomeViewController* home, const QString& project,
                                      size_t keys) {
  ManageKeysViewController* list = nullptr;
  [&] {
    ASSERT_NO_FATAL_FAILURE(program.openProject(home, project));
    click(program.showing("Manage translations"));
    ROAD_STEP(eventually([&] {
      list = program.first<ManageKeysViewController>();
      return list && list->currentSnapshot().keys.size() == keys;
    }, 30));
  }();
  return list;
}

// What the key editor shows of a value: its id ("de|~|other") and text.
struct ShownValue {
  std::string id;
  QString text;
};

// The key's row clicked; in the editor that opens, the text field of each
// language ("de") gets what is typed for it; the editor closed, which stores
// the key. What the editor showed of each language's value, typed or not.
std::map<std::string, ShownValue> inTheKeyEditor(e2e::RoadProgram& program, ManageKeysViewController& list,
                                                 const std::string& keyId, const std::map<std::string, QString>& typed,
                                                 const std::string& picture) {
  std::map<std::string, ShownValue> shown;
  [&] {
    const platform::ui::IndexPath row = rowOfKey(list, keyId);
    ROAD_STEP(row.item >= 0) << keyId;
    list.mainView->scrollToItem(row);
    ROAD_STEP(eventually([&] { return list.mainView->cellForItem(row) != nullptr; }));
    click(list.mainView->cellForItem(row));
    auto* presenter = list.findChild<KeyEditorPresenter*>();
    ROAD_STEP(presenter);
    // A language's value field (a singular key has one a language).
    auto field = [&](const std::string& language) -> QTextEdit* {
      QWidget* editor = presenter->editorView();
      if (!editor) return nullptr;
      const QString prefix = QString::fromStdString("translationText:" + language + "|");
      for (auto* edit : editor->findChildren<QTextEdit*>())
        if (edit->objectName().startsWith(prefix) && edit->isVisible()) return edit;
      return nullptr;
    };
    // The editor shows the key once its base value is in.
    ROAD_STEP(eventually([&] {
      auto container = presenter->container();
      auto* base = field("en");
      return container && container->updateKeyVC &&
             container->updateKeyVC->updateKeyAdapter->formFields().formTranslationKeyId == keyId && base &&
             !base->toPlainText().isEmpty();
    })) << keyId;
    for (const auto& languageAndText : typed) {
      const auto& language = languageAndText.first;
      const auto& text = languageAndText.second;
      QTextEdit* edit = nullptr;
      ROAD_STEP(eventually([&] { return (edit = field(language)) && edit->isEnabled() && !edit->isReadOnly(); }))
          << keyId << " " << language;
      click(edit->viewport());
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, text);
      ROAD_STEP(eventually([&] { return edit->toPlainText() == text; })) << edit->toPlainText().toStdString();
    }
    for (const char* language : {"en", "de", "fr"})
      if (auto* edit = field(language))
        shown[language] = {edit->objectName().mid(int(std::strlen("translationText:"))).toStdString(),
                           edit->toPlainText()};
    program.shot(picture);
    auto* close = program.window->findChild<QToolButton*>("closeKeyEditorButton");
    ROAD_STEP(close && e2e::onScreen(close));
    click(close);
    ROAD_STEP(eventually([&] { return presenter->editorView() == nullptr && presenter->pendingSaves() == 0; }));
  }();
  return shown;
}

// A suite of its own, so that ctest runs it beside the road's other steps.
class TeamRoadOffline : public TeamRoad {};

TEST_F(TeamRoadOffline, BothMembersEditOfflineAndConvergeOnceTheServerIsBack) {
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  ROAD_STEP(eventually([&] { return owner->db->pendingWriteCount() == 0 && colleague->db->pendingWriteCount() == 0; },
                       30))
      << "the team's making has reached the server";
  // The colleague has seen the project's keys before quitting.
  colleague->activate();
  ROAD_STEP(openKeyList(*colleague, colleagueHome, kProject, static_cast<size_t>(importedKeys)));
  ASSERT_FALSE(HasFatalFailure());
  colleague->shot("key-list");

  // --- Both quit, and the team server goes away.
  quit(colleague);
  quit(owner);
  server->stop();
  PgConnection pg(server->database());
  const int64_t versionWhileAway = pg.exec("SELECT version FROM docdb_state").integer(0, 0);
  const KeyValues before = storedOnTheServer(pg, keysPath);
  ASSERT_EQ(before.size(), static_cast<size_t>(importedKeys));

  // --- Both start again without it, on their own data folders.
  ASSERT_NO_FATAL_FAILURE(startAgain(owner, "owner"));
  ASSERT_NO_FATAL_FAILURE(startAgain(colleague, "colleague"));
  ownerHome = owner->centerIs<HomeViewController>(60);
  ROAD_STEP(ownerHome) << "the owner's program starts without its server";
  colleagueHome = colleague->centerIs<HomeViewController>(60);
  ROAD_STEP(colleagueHome) << "the colleague's program starts without its server";
  // Pictured once the projects are read from their own data: a moment after the home screen.
  ROAD_STEP(eventually([&] { return owner->showing(kProject) && colleague->showing(kProject); }, 30))
      << "both homes list the project without the server";
  owner->shot("offline-home");
  colleague->shot("offline-home");
  ManageKeysViewController* ownerKeys = openKeyList(*owner, ownerHome, kProject, before.size());
  ASSERT_FALSE(HasFatalFailure());
  ROAD_STEP(ownerKeys);
  ManageKeysViewController* colleagueKeys = openKeyList(*colleague, colleagueHome, kProject, before.size());
  ASSERT_FALSE(HasFatalFailure());
  ROAD_STEP(colleagueKeys);

  // The owner rewords a base value and gives German to two keys; the
  // colleague translates three keys, one of them the owner's run_button.
  const QString ownerEnglish = "Run the whole routine", ownerGerman = "Routine jetzt starten",
                colleagueGerman = "Die Routine starten";
  struct Edit {
    e2e::RoadProgram* program;
    ManageKeysViewController* list;
    std::string key;
    std::map<std::string, QString> typed;
  };
  const std::vector<Edit> edits = {
      {owner.get(), ownerKeys, "run_button", {{"en", ownerEnglish}, {"de", ownerGerman}}},
      {owner.get(), ownerKeys, "compiler_ready", {{"de", "Der Compiler ist startklar"}}},
      {colleague.get(), colleagueKeys, "run_button", {{"de", colleagueGerman}}},
      {colleague.get(), colleagueKeys, "app_name", {{"de", "Flow-Matic auf Deutsch"}}},
      {colleague.get(), colleagueKeys, "Compile the program", {{"de", "Das Programm kompilieren"}}},
  };
  KeyValues expected = before;
  std::string germanOfRunButton;  // its value id
  for (const auto& edit : edits) {
    const auto shown = inTheKeyEditor(*edit.program, *edit.list, edit.key, edit.typed, "offline-edit-" + edit.key);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& [language, text] : edit.typed) {
      ASSERT_TRUE(shown.count(language)) << edit.key << " " << language;
      expected[edit.key][shown.at(language).id] = text.toStdString();
      if (edit.key == "run_button" && language == "de") germanOfRunButton = shown.at(language).id;
    }
  }
  // Each program keeps its edits and shows them while the server is away.
  EXPECT_GT(owner->db->pendingWriteCount(), 0u);
  EXPECT_GT(colleague->db->pendingWriteCount(), 0u);
  EXPECT_EQ(e2e::valuesOf(*ownerKeys)["run_button"][germanOfRunButton], ownerGerman.toStdString());
  EXPECT_EQ(e2e::valuesOf(*colleagueKeys)["run_button"][germanOfRunButton], colleagueGerman.toStdString());
  EXPECT_EQ(storedOnTheServer(pg, keysPath), before) << "nothing reached the server while it was away";
  owner->shot("offline-key-list");
  colleague->shot("offline-key-list");

  // --- The server comes back on the same database and address.
  ASSERT_TRUE(server->start()) << server->log();
  // The German both typed: the save that reaches the server second meets the
  // first one's text and is not applied over it; its program asks.
  QWidget* question = nullptr;
  ROAD_STEP(eventually([&] { return (question = e2e::heldChangesWindow()) != nullptr; }, 90)) << "the later German of run_button is asked about\n" << server->log();
  const QString asked = e2e::heldChangesAsked(question);
  const bool ownerAsked = asked.contains(QString::fromUtf8("Yours: \u201c") + ownerGerman);
  EXPECT_TRUE(ownerAsked || asked.contains(QString::fromUtf8("Yours: \u201c") + colleagueGerman)) << asked.toStdString();
  EXPECT_TRUE(asked.contains(QString::fromUtf8("Theirs: \u201c") + (ownerAsked ? colleagueGerman : ownerGerman)))
      << asked.toStdString();
  ASSERT_NO_FATAL_FAILURE(e2e::answerHeldChange(question, 0, "takeTheirsButton"));
  ROAD_STEP(eventually([&] { return owner->db->pendingWriteCount() == 0 && colleague->db->pendingWriteCount() == 0; },
                       90))
      << "both programs send what they kept (owner " << owner->db->pendingWriteCount() << ", colleague "
      << colleague->db->pendingWriteCount() << ")\n"
      << server->log();

  // The key both edited keeps the German that landed first, and the owner's
  // English whichever it was: taking theirs drops only what was asked about.
  const std::string german = (ownerAsked ? colleagueGerman : ownerGerman).toStdString();
  expected["run_button"][germanOfRunButton] = german;
  ROAD_STEP(eventually([&] { return storedOnTheServer(pg, keysPath) == expected; }, 30))
      << "every offline edit is on the server: " << testing::PrintToString(storedOnTheServer(pg, keysPath));
  const KeyValues onTheServer = storedOnTheServer(pg, keysPath);
  EXPECT_EQ(onTheServer, expected);

  // Each edit applied once: one change of the server per save, nothing sent again.
  const auto changes = changesSince(pg, versionWhileAway, keysPath);
  std::map<std::string, int> changedTimes;
  for (const auto& [key, byClient] : changes)
    for (const auto& [client, times] : byClient) {
      EXPECT_EQ(times, 1) << key << " changed " << times << " times by " << client;
      changedTimes[key] += times;
    }
  // run_button: the save that landed, and the owner's English sent again without the German
  // asked about when the owner's save was the later one.
  EXPECT_EQ(changedTimes, (std::map<std::string, int>{{"Compile the program", 1},
                                                      {"app_name", 1},
                                                      {"compiler_ready", 1},
                                                      {"run_button", ownerAsked ? 2 : 1}}))
      << testing::PrintToString(changes);
  EXPECT_EQ(changes.count("run_button") ? changes.at("run_button").size() : 0u, ownerAsked ? 2u : 1u)
      << "run_button once by each member that sent it";
  EXPECT_EQ(pg.exec("SELECT count(*) FROM docdb_refusals").integer(0, 0), 0) << "nothing refused";
  const docdb::Map project = documentOnTheServer(pg, "projects/" + projectId);
  ASSERT_FALSE(project.empty());
  if (auto count = project.find("keysCount"); count != project.end()) {
    EXPECT_EQ(count->second, docdb::Value(static_cast<int64_t>(importedKeys))) << "the project's count of keys";
  }

  // Both stores and both windows converge on the server's keys.
  ROAD_STEP(eventually([&] { return storedIn(*owner->db, keysPath) == expected; }, 60)) << "the owner's store";
  ROAD_STEP(eventually([&] { return storedIn(*colleague->db, keysPath) == expected; }, 60)) << "the colleague's store";
  ROAD_STEP(eventually([&] { return e2e::valuesOf(*ownerKeys) == expected; }, 60))
      << "the owner's key list: " << testing::PrintToString(e2e::valuesOf(*ownerKeys));
  ROAD_STEP(eventually([&] { return e2e::valuesOf(*colleagueKeys) == expected; }, 60))
      << "the colleague's key list: " << testing::PrintToString(e2e::valuesOf(*colleagueKeys));
  for (auto* program : {owner.get(), colleague.get()}) {
    auto* list = program == owner.get() ? ownerKeys : colleagueKeys;
    const auto shown = inTheKeyEditor(*program, *list, "run_button", {}, "converged-run-button");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(shown.count("en") && shown.count("de")) << program->name;
    EXPECT_EQ(shown.at("en").text, ownerEnglish) << program->name;
    EXPECT_EQ(shown.at("de").text.toStdString(), german) << program->name << " shows the key both edited as stored";
  }
  EXPECT_EQ(owner->db->pendingWriteCount(), 0u) << "reading the key stores nothing";
  EXPECT_EQ(colleague->db->pendingWriteCount(), 0u);
  EXPECT_EQ(storedOnTheServer(pg, keysPath), expected);
  owner->shot("converged-key-list");
  colleague->shot("converged-key-list");
}

}  // namespace offline_road
}  // namespace tavrine
