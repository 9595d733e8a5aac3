// Two imports over the same 5,000 keys: the colleague's program, cut off from
// the team server, imports a German file; the owner, online, imports hers over
// the same keys meanwhile. When the colleague's program comes back, its import
// is asked about in the one window of changes that meet newer ones, a row per
// text, and the owner's texts stand until he answers; kept, his go out.

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ImportWiring.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"
#include "Tavrine/shared/coded/TavrineRole.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/WriteBatch.h"

namespace tavrine {
namespace offline_import_road {

namespace docdb = platform::docdb;
using e2e::eventually;

constexpr int kKeys = 5000;

std::string bulkName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "bulk_%04d", i);
  return name;
}

// An Android strings file of every bulk key, each text `prefix` and the key's number.
std::string androidFile(const std::string& prefix) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
  for (int i = 0; i < kKeys; ++i)
    xml += "  <string name=\"" + bulkName(i) + "\">" + prefix + " " + std::to_string(i) + "</string>\n";
  return xml + "</resources>\n";
}

// A text without plural forms, as an Android file's string is, is the value of form one.
std::string germanOf(const docdb::Map& key) { return e2e::phraseOf(key, "de|~|one"); }

// `done` asked every half second, with the event loop running, until it holds or `seconds` passed:
// each question reads thousands of documents.
bool within(int seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(500);
  }
  return true;
}

// The import of `contents` in German by `program`'s own importer, into its selected project; not waited for.
platform::rx::Disposable importGerman(e2e::RoadProgram& program, const std::string& contents,
                                      std::shared_ptr<e2e::Reply<bool>> ended,
                                      std::shared_ptr<e2e::Reply<bool>> waitsForServer = nullptr,
                                      KeyMergingStrategy strategy = KeyMergingStrategy::mergeWithExistingKeys) {
  auto importer = program.factory->imports().makeMasterFileImporter();
  auto stream = importer->importFiles({test::importFile(contents, SupportedImportFile::androidXmlStrings, "de")},
                                      strategy);
  if (!stream) return platform::rx::Disposable();
  return stream->subscribe(
      [ended, importer, waitsForServer](const ImportOutcome& outcome) {
        if (waitsForServer) waitsForServer->set(outcome.waitsForServer);
        ended->set(true);
      },
                           [ended](std::exception_ptr) { ended->set(false); });
}

}  // namespace offline_import_road

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadOfflineImports : public TeamRoad {
 protected:
  // The colleague's program has at least `keys` keys of the project open, then is cut off.
  void colleagueHasTheKeysThenIsCut(e2e::RoadRelay& relay, size_t keys) {
    auto* home = colleague->centerIs<HomeViewController>(60);
    ROAD_STEP(home != nullptr);
    ASSERT_NO_FATAL_FAILURE(colleague->openProject(home, kProject));
    auto provider = colleague->factory->translationKeyProvider2();
    std::vector<TranslationKeyViewModel> seen;
    auto watch = provider->keysWithAttributes(projectId, organizationId)
                     .subscribe([&](const std::vector<TranslationKeyViewModel>& all) { seen = all; });
    ROAD_STEP(e2e::eventually([&] { return seen.size() >= keys; }, 180)) << seen.size() << " keys";
    watch.dispose();
    relay.cut();
  }
};

TEST_F(TeamRoadOfflineImports, AnImportMadeOfflineOverTextsImportedMeanwhileIsAskedAboutInOneWindow) {
  using namespace offline_import_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  e2e::RoadRelay relay(server->port());
  ASSERT_NO_FATAL_FAILURE(colleagueBehind(relay));
  const std::string keysPath = "projects/" + projectId + "/translationKeys";

  // --- The owner adds 5,000 keys with a German text each, from one the import made.
  const auto imported = e2e::serverDocuments(*owner->db, keysPath);
  ROAD_STEP(!imported.empty());
  const docdb::Map model = imported.front().data();
  for (int from = 0; from < kKeys; from += 500) {
    auto batch = owner->db->batch();
    for (int i = from; i < from + 500; ++i) {
      docdb::Map key = e2e::withValue(model, "de|~|one", "Vorher " + std::to_string(i));
      key["id"] = bulkName(i);
      batch.setData(owner->db->document(keysPath + "/" + bulkName(i)), std::move(key));
    }
    auto done = std::make_shared<e2e::Reply<docdb::Status>>();
    batch.commit([done](const docdb::Status& s) { done->set(s); });
    ROAD_STEP(eventually([&] { return done->has_value(); }, 120));
    ASSERT_TRUE(done->value().ok()) << done->value().toString();
  }

  // --- The colleague's program has them, in the project, and is cut off.
  ASSERT_NO_FATAL_FAILURE(colleagueHasTheKeysThenIsCut(relay, size_t(kKeys)));

  // --- The colleague imports his file, offline: its writes wait in his program.
  auto colleagueDone = std::make_shared<e2e::Reply<bool>>();
  auto colleagueWaits = std::make_shared<e2e::Reply<bool>>();
  auto colleagueImport = importGerman(*colleague, androidFile("Kollege"), colleagueDone, colleagueWaits);
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() >= size_t(kKeys / 500); }, 180))
      << colleague->db->pendingWriteCount() << " batches pending";
  // It ends offline, saying its writes wait for the server.
  ROAD_STEP(eventually([&] { return colleagueDone->has_value(); }, 90)) << "the import ends offline";
  EXPECT_TRUE(colleagueDone->value());
  ASSERT_TRUE(colleagueWaits->has_value());
  EXPECT_TRUE(colleagueWaits->value()) << "its writes wait for the server";

  // --- The owner imports hers over the same keys, online.
  auto ownerDone = std::make_shared<e2e::Reply<bool>>();
  auto ownerImport = importGerman(*owner, androidFile("Chefin"), ownerDone);
  ROAD_STEP(eventually([&] { return ownerDone->has_value(); }, 300));
  ASSERT_TRUE(ownerDone->value());
  auto onServer = [&] {
    std::map<std::string, std::string> texts;
    for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath))
      if (doc.documentID().rfind("bulk_", 0) == 0) texts[doc.documentID()] = germanOf(doc.data());
    return texts;
  };
  auto allAre = [&](const std::string& prefix) {
    const auto texts = onServer();
    for (const auto& [id, text] : texts)
      if (text != prefix + " " + std::to_string(std::stoi(id.substr(5)))) return false;
    return texts.size() == size_t(kKeys);
  };
  // Her program sends its writes as the import ends.
  ROAD_STEP(within(300, [&] { return owner->db->pendingWriteCount() == 0 && allAre("Chefin"); }))
      << owner->db->pendingWriteCount() << " pending; " << onServer()["bulk_0000"];

  // --- The colleague's program comes back: one window, a row per text, nothing of hers lost.
  colleague->activate();
  relay.restore();
  HeldChangesWindow* window = nullptr;
  ROAD_STEP(eventually([&] {
    window = qobject_cast<HeldChangesWindow*>(e2e::heldChangesWindow());
    return window && window->table()->rowCount() == kKeys;
  }, 300)) << (window ? window->table()->rowCount() : -1) << " rows; held "
           << colleague->db->heldWriteConflicts().size() << ", pending " << colleague->db->pendingWriteCount();
  pictures.take("colleague-offline-import-meets-newer", window);
  EXPECT_TRUE(allAre("Chefin")) << "hers stands until answered";
  std::vector<QWidget*> others;
  for (auto* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<HeldChangesWindow*>(w) && w != window) others.push_back(w);
  EXPECT_TRUE(others.empty()) << "the one window";

  // --- Kept all his: his texts go out, each made over hers.
  auto* keepAll = window->findChild<QPushButton*>("keepAllMineButton");
  ASSERT_TRUE(keepAll && keepAll->isEnabled());
  QTest::mouseClick(keepAll, Qt::LeftButton, {}, keepAll->rect().center());
  ROAD_STEP(eventually([&] { return e2e::heldChangesWindow() == nullptr; }, 300));
  ROAD_STEP(within(300, [&] { return allAre("Kollege"); }));
  colleagueImport.dispose();
  ownerImport.dispose();
}

// Cut off, the colleague's program refuses to replace the project's keys
// (it would delete and write over what others did since, unasked), and
// writes keys new to its import as new: the owner's keys of the same names,
// made meanwhile, are asked about when it comes back and stand until then,
// their creator included.
TEST_F(TeamRoadOfflineImports, AReplaceOrANewKeyMadeOfflineNeverUndoesAColleaguesWork) {
  using namespace offline_import_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  e2e::RoadRelay relay(server->port());
  ASSERT_NO_FATAL_FAILURE(colleagueBehind(relay));
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  // The colleague is made a developer of the project, who may make keys.
  const std::string membership = "membership/" + colleagueMembershipId;
  auto made = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document(membership).setData({{"role", std::string(toRaw(TavrineRole::developer))}}, true,
                                          [made](const docdb::Status& s) { made->set(s); });
  ROAD_STEP(eventually([&] { return made->has_value(); }, 30));
  ASSERT_TRUE(made->value().ok()) << made->value().toString();
  ROAD_STEP(eventually([&] {
    const auto role = e2e::keyOnServer(*colleague->db, membership);
    return role.count("role") && role.at("role") == docdb::Value(std::string(toRaw(TavrineRole::developer)));
  }, 30));
  const size_t before = e2e::serverDocuments(*owner->db, keysPath).size();
  ROAD_STEP(before > 0);
  ASSERT_NO_FATAL_FAILURE(colleagueHasTheKeysThenIsCut(relay, before));
  auto file = [](const std::string& prefix) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
    for (int i = 0; i < 10; ++i)
      xml += "  <string name=\"fresh_" + std::to_string(i) + "\">" + prefix + " " + std::to_string(i) + "</string>\n";
    return xml + "</resources>\n";
  };

  // --- Replace existing keys, offline: refused, nothing written or deleted.
  auto replaced = std::make_shared<e2e::Reply<bool>>();
  auto replace = importGerman(*colleague, file("Kollege"), replaced, nullptr, KeyMergingStrategy::removeExistingKeys);
  ROAD_STEP(eventually([&] { return replaced->has_value(); }, 90)) << "the replace ends offline";
  EXPECT_FALSE(replaced->value()) << "refused";
  EXPECT_EQ(colleague->db->pendingWriteCount(), 0u);
  replace.dispose();

  // --- Merged instead: the ten keys are new to his import, written as new; it ends offline.
  auto merged = std::make_shared<e2e::Reply<bool>>();
  auto waits = std::make_shared<e2e::Reply<bool>>();
  auto merge = importGerman(*colleague, file("Kollege"), merged, waits);
  ROAD_STEP(eventually([&] { return merged->has_value(); }, 90));
  EXPECT_TRUE(merged->value());
  EXPECT_TRUE(waits->has_value() && waits->value());

  // --- The owner, online, makes the same ten keys with her texts.
  auto ownerDone = std::make_shared<e2e::Reply<bool>>();
  auto ownerImport = importGerman(*owner, file("Chefin"), ownerDone);
  ROAD_STEP(eventually([&] { return ownerDone->has_value(); }, 120));
  ASSERT_TRUE(ownerDone->value());
  auto fresh = [&] {
    std::map<std::string, docdb::Map> out;
    for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath))
      if (doc.documentID().rfind("fresh_", 0) == 0) out[doc.documentID()] = doc.data();
    return out;
  };
  ROAD_STEP(fresh().size() == 10u);
  EXPECT_EQ(e2e::serverDocuments(*owner->db, keysPath).size(), before + 10) << "none deleted";

  // --- Back: the ten are asked about, hers stand with her name as their creator.
  colleague->activate();
  relay.restore();
  HeldChangesWindow* window = nullptr;
  ROAD_STEP(eventually([&] {
    window = qobject_cast<HeldChangesWindow*>(e2e::heldChangesWindow());
    return window && window->table()->rowCount() == 10;
  }, 120)) << (window ? window->table()->rowCount() : -1) << " rows; pending " << colleague->db->pendingWriteCount();
  pictures.take("colleague-new-keys-made-meanwhile", window);
  for (const auto& [id, key] : fresh()) {
    EXPECT_EQ(germanOf(key), "Chefin " + id.substr(6)) << id;
    ASSERT_TRUE(key.count("createdBy")) << id;
    EXPECT_EQ(key.at("createdBy"), docdb::Value(ownerUserId)) << id;
  }
  merge.dispose();
  ownerImport.dispose();
}

}  // namespace tavrine
