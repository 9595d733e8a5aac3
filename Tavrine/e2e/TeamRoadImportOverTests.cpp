// An import over others' newer work: the owner imports the road's files
// again after a colleague saved a text and a key was deleted since the
// owner's program last synced the keys; the import's results say which
// texts it replaced and which keys it brought back.

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/import/model/ImportFileViewModel.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadImports : public TeamRoad {};

// The owner imports the road's files again after the colleague saved a German
// text and a key was deleted, both since the owner's program last synced the
// keys: the import writes over them, and its results say so, naming the text
// replaced and the key brought back.
TEST_F(TeamRoadImports, AnImportSaysWhichNewerTextsOfOthersItReplacedAndWhichDeletedKeysItBroughtBack) {
  namespace docdb = platform::docdb;
  using e2e::eventually;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  const std::string keysPath = "projects/" + projectId + "/translationKeys";

  // --- The owner's program syncs the keys (the list shows them), then goes back.
  owner->activate();
  ROAD_STEP(owner->backUntil([&] { return owner->showing("Manage translations") != nullptr; }));
  e2e::click(owner->showing("Manage translations"));
  ManageKeysViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = owner->first<ManageKeysViewController>();
    return list && list->currentSnapshot().keys.size() == static_cast<size_t>(importedKeys);
  }, 30));
  std::vector<std::string> ids;
  for (const auto& key : list->currentSnapshot().keys) ids.push_back(key->id);
  ROAD_STEP(ids.size() >= 2);
  // The key with a German text from the files first, another after it.
  const std::string german = "de|~|one";
  for (size_t i = 0; i < ids.size(); ++i)
    if (!e2e::phraseOf(e2e::keyOnServer(*owner->db, keysPath + "/" + ids[i]), german).empty()) {
      std::swap(ids[0], ids[i]);
      break;
    }
  ROAD_STEP(eventually([&] { return owner->factory->translationKeyProvider2()->lastKeysSync(projectId).has_value(); }));
  // Back on the project's actions, where the import starts.
  ROAD_STEP(owner->backUntil([&] { return owner->center() == static_cast<platform::ui::ViewController*>(ownerHome); }));
  ASSERT_NO_FATAL_FAILURE(owner->openProject(ownerHome, kProject));
  const std::string changedPath = keysPath + "/" + ids[0], deletedPath = keysPath + "/" + ids[1];
  const std::string fromFile = e2e::phraseOf(e2e::keyOnServer(*owner->db, changedPath), german);
  ROAD_STEP(!fromFile.empty()) << [&] {
    std::string all;
    for (const auto& id : ids) {
      all += id + ":";
      for (const auto& [v, m] : e2e::keyOnServer(*owner->db, keysPath + "/" + id)["translations"].mapValue()) all += " " + v;
      all += "\n";
    }
    return all;
  }();
  QTest::qWait(1100);

  // --- Since: the colleague saves a German text, as the key editor does; a key is deleted.
  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  auto loaded = TranslationKeyDbModel::initFromDictionary(e2e::keyOnServer(*colleague->db, changedPath)).toViewModel(context);
  loaded.id = ids[0];
  loaded.projectId = projectId;
  TranslationKeyViewModel edited = loaded;
  auto value = edited.translationValues.find(german);
  ASSERT_NE(value, edited.translationValues.end());
  value->second = value->second.withPlainPhrase("Vom Kollegen, neu", TranslationProvidedBy::human, colleagueUserId);
  edited.modifiedDate = docdb::Timestamp::now();  // as the editor dates a save
  auto provider = colleague->factory->translationKeyProvider2();
  provider->expectEdit(edited, loaded);
  auto saved = provider->save(edited).subscribe([](const TranslationKeyViewModel&) {}, [](std::exception_ptr) {});
  auto deleted = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document(deletedPath)
      .setData({{"isDeleted", true}, {"modifiedDate", docdb::Timestamp::now()}, {"modifiedBy", ownerUserId}}, true,
               [deleted](const docdb::Status& s) { deleted->set(s); });
  ROAD_STEP(eventually([&] {
    return e2e::phraseOf(e2e::keyOnServer(*owner->db, changedPath), german) == "Vom Kollegen, neu" &&
           deleted->has_value();
  }, 60));

  // --- The import: written over, and said.
  std::vector<ImportFileViewModel> imported;
  e2e::importFiles(owner->hands(), roadFiles(), "reimport-over-newer", imported);
  ROAD_STEP(!imported.empty());
  std::string notes;
  for (const auto& file : imported)
    for (const auto& note : file.status.notes) notes += note + "\n";
  EXPECT_NE(notes.find("\u201c" + ids[0] + "\u201d in German: the import replaced \u201cVom Kollegen, neu\u201d"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("\u201c" + ids[1] + "\u201d was deleted after your last sync; the import brought it back."),
            std::string::npos)
      << notes;
  EXPECT_EQ(notes.find("projects/"), std::string::npos) << notes;
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 2) << "nothing else: " << notes;
  // The server holds what the import wrote, as it said.
  EXPECT_EQ(e2e::phraseOf(e2e::keyOnServer(*owner->db, changedPath), german), fromFile);
  const auto back = e2e::keyOnServer(*owner->db, deletedPath);
  ASSERT_TRUE(back.count("isDeleted"));
  EXPECT_EQ(back.at("isDeleted"), docdb::Value(false));
  saved.dispose();
}

}  // namespace tavrine
