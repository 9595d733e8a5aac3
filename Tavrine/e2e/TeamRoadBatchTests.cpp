// Batch machine translation among colleagues: the owner translates the
// project's blank German values while a colleague's task holds one, an order
// holds another and the colleague has just filled a third. The screen says
// such values are left alone; the server, read back, shows that they are,
// and the results name each reason.

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/tasks/TaskRecord.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/Timestamp.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadBatch : public TeamRoad {};

TEST_F(TeamRoadBatch, BatchTranslationLeavesAloneEachKindOfValueItsScreenNames) {
  namespace docdb = platform::docdb;
  using e2e::eventually;
  using platform::strings::localized;
  platform::http::test::FakeServer deepl;
  deepl.onRequest("POST", "/v2/translate", e2e::deeplTranslations);
  nlohmann::json settings;
  settings["deepl"] = {{"authKey", "road-deepl-key"}, {"url", deepl.url()}};
  ASSERT_NO_FATAL_FAILURE(makeTheTeam(settings.dump()));
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  const std::string german = "de|~|one";

  // --- Three keys without a German text: one a task holds, one an order holds, one the colleague fills.
  std::vector<std::string> blank;
  for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath))
    if (e2e::phraseOf(doc.data(), german).empty()) blank.push_back(doc.documentID());
  ROAD_STEP(blank.size() >= 4) << blank.size() << " keys without German";
  const std::string byTask = blank[0], byOrder = blank[1], filled = blank[2];
  const auto now = docdb::Timestamp::now();
  TaskJobDbModel job;
  job.id = "job-1";
  job.keyId = byTask;
  job.localeId = "de";
  job.pluralForm = "one";
  job.assigneeId = colleagueUserId;
  const auto task = TaskDbModel::make("road-task", projectId, organizationId, "German for Jean", std::nullopt,
                                      {LangAssignmentDbModel{"de", colleagueUserId}}, now, std::nullopt,
                                      {{job.id, job}}, now, now, ownerUserId, ownerUserId, false);
  auto write = [&](e2e::RoadProgram& program, const std::string& path, docdb::Map data) {
    auto done = std::make_shared<e2e::Reply<docdb::Status>>();
    program.db->document(path).setData(std::move(data), true, [done](const docdb::Status& s) { done->set(s); });
    EXPECT_TRUE(eventually([&] { return done->has_value(); }, 60)) << path;
    EXPECT_TRUE(done->has_value() && done->value().ok()) << path << ": " << (done->has_value() ? done->value().toString() : "");
  };
  ASSERT_NO_FATAL_FAILURE(write(*owner, "tasks/road-task", task.toDictionary()));
  // An order's hold, as the order's lock writes it.
  docdb::Map locked{{"localeId", "de"},          {"pluralForm", "one"},      {"associatedConfirmationCode", "ROAD-1"},
                    {"creationDate", now},       {"modifiedDate", now},     {"createdBy", ownerUserId},
                    {"modifiedBy", ownerUserId}, {"isBase", false},         {"isDeleted", false}};
  ASSERT_NO_FATAL_FAILURE(write(*owner, keysPath + "/" + byOrder, {{"translations", docdb::Map{{german, locked}}}}));
  docdb::Map hers = e2e::withValue(docdb::Map(), german, "Von Jean");
  {
    auto values = hers["translations"].mapValue();
    auto value = values[german].mapValue();
    value["pluralForm"] = "one";
    value["modifiedBy"] = colleagueUserId;
    value["modifiedDate"] = now;
    values[german] = docdb::Value(std::move(value));
    hers["translations"] = docdb::Value(std::move(values));
  }
  ASSERT_NO_FATAL_FAILURE(write(*colleague, keysPath + "/" + filled, hers));

  // --- The owner starts the batch translation with DeepL.
  owner->activate();
  ROAD_STEP(owner->backUntil([&] { return owner->center() == static_cast<platform::ui::ViewController*>(ownerHome); }));
  ASSERT_NO_FATAL_FAILURE(owner->openProject(ownerHome, kProject));
  e2e::click(owner->showing(QString::fromStdString(localized("title_batch_translate"))));
  auto* batch = owner->centerIs<BatchTranslateViewController>();
  ROAD_STEP(batch);
  ROAD_STEP(eventually([&] { return batch->macStyleBottomBar->primaryButton->isEnabled(); }, 60));
  const int providers = static_cast<int>(BatchTranslateSection::translationProvider);
  QWidget* deeplRow = nullptr;
  ROAD_STEP(eventually([&] {
    for (int i = 0; i < batch->mainCollectionView->numberOfItems(providers); ++i) {
      QWidget* cell = batch->mainCollectionView->cellForItem({providers, i});
      if (!cell) continue;
      for (auto* label : cell->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == QString::fromStdString(localized("deepl_translate"))) deeplRow = cell;
    }
    return deeplRow != nullptr;
  }));
  e2e::click(deeplRow);
  QTest::qWait(300);
  ROAD_STEP(eventually([&] { return batch->macStyleBottomBar->primaryButton->isEnabled(); }));
  owner->shot("batch-with-held-values");
  e2e::click(batch->macStyleBottomBar->primaryButton);
  BatchResultViewController* results = nullptr;
  ROAD_STEP(eventually([&] { return (results = dynamic_cast<BatchResultViewController*>(owner->center())) != nullptr; }, 90));
  owner->shot("batch-results-held-values");

  // --- The server: every other blank German filled; the three left as they were.
  ROAD_STEP(eventually([&] { return owner->db->pendingWriteCount() == 0; }, 60));
  std::map<std::string, std::string> texts;
  for (const auto& doc : e2e::serverDocuments(*owner->db, keysPath)) texts[doc.documentID()] = e2e::phraseOf(doc.data(), german);
  EXPECT_EQ(texts[byTask], "") << "the task's value";
  EXPECT_EQ(texts[byOrder], "") << "the order's value";
  EXPECT_EQ(texts[filled], "Von Jean") << "the colleague's text";
  for (size_t i = 3; i < blank.size(); ++i) EXPECT_EQ(texts[blank[i]].rfind("[DE] ", 0), 0u) << blank[i] << ": " << texts[blank[i]];
  // The results name why each was left.
  QStringList said;
  for (auto* label : results->view()->findChildren<QLabel*>())
    if (label->isVisible()) said << label->text();
  const std::string all = said.join("\n").toStdString();
  for (const char* reason : {"target_is_part_of_a_task", "target_is_part_of_an_order"})
    EXPECT_NE(all.find(localized(reason)), std::string::npos) << reason << " in:\n" << all;
}

}  // namespace tavrine
