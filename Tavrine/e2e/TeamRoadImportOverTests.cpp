// An import over others' newer work: the owner imports the road's files
// again after a colleague saved a text and a key was deleted, with the
// owner's program online and synced since; the import's results say, on
// themselves, which texts it replaced (whose and when) and which keys it
// brought back.

#include <QLabel>
#include <QPushButton>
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
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/Timestamp.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"

namespace tavrine {

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadImports : public TeamRoad {};

// The owner imports the road's files again after the colleague saved a
// German text and a key was deleted, with the owner's program synced since
// (as an online program is a second after each save): the import writes over
// them, and its results say so, naming the colleague and the time.
TEST_F(TeamRoadImports, AnImportSaysWhichTextsOfOthersItReplacedAndWhichDeletedKeysItBroughtBackWhateverTheSync) {
  namespace docdb = platform::docdb;
  using e2e::eventually;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  const std::string keysPath = "projects/" + projectId + "/translationKeys";

  // --- The owner's program shows the keys, and stays on them: it syncs each change.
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
  std::stable_partition(ids.begin(), ids.end(), [&](const std::string& id) {
    return !e2e::phraseOf(e2e::keyOnServer(*owner->db, keysPath + "/" + id), german).empty();
  });
  ROAD_STEP(!e2e::phraseOf(e2e::keyOnServer(*owner->db, keysPath + "/" + ids[0]), german).empty())
      << "a key with a German text";
  ROAD_STEP(eventually([&] { return owner->factory->translationKeyProvider2()->lastKeysSync(projectId).has_value(); }));
  const std::string changedPath = keysPath + "/" + ids[0], deletedPath = keysPath + "/" + ids[1];
  const std::string fromFile = e2e::phraseOf(e2e::keyOnServer(*owner->db, changedPath), german);

  // --- The colleague saves a German text, as the key editor does; a key is deleted.
  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  auto provider = colleague->factory->translationKeyProvider2();
  auto loaded = TranslationKeyDbModel::initFromDictionary(e2e::keyOnServer(*colleague->db, changedPath)).toViewModel(context);
  loaded.id = ids[0];
  loaded.projectId = projectId;
  TranslationKeyViewModel edited = loaded;
  auto value = edited.translationValues.find(german);
  ASSERT_NE(value, edited.translationValues.end());
  value->second = value->second.withPlainPhrase("Vom Kollegen", TranslationProvidedBy::human, colleagueUserId);
  edited.modifiedDate = docdb::Timestamp::now();  // as the editor dates a save
  provider->expectEdit(edited, loaded);
  auto saved = provider->save(edited).subscribe([](const TranslationKeyViewModel&) {}, [](std::exception_ptr) {});
  auto deleted = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document(deletedPath)
      .setData({{"isDeleted", true}, {"modifiedDate", docdb::Timestamp::now()}, {"modifiedBy", ownerUserId}}, true,
               [deleted](const docdb::Status& s) { deleted->set(s); });
  ROAD_STEP(eventually([&] {
    return e2e::phraseOf(e2e::keyOnServer(*owner->db, changedPath), german) == "Vom Kollegen" && deleted->has_value();
  }, 60));
  const auto savedAt = docdb::Timestamp::now();
  // The owner's program has them: its last sync is after the saves.
  ROAD_STEP(eventually([&] {
    const auto last = owner->factory->translationKeyProvider2()->lastKeysSync(projectId);
    return last && savedAt < *last;
  }, 60));
  // Back on the project's actions, where the import starts.
  ROAD_STEP(owner->backUntil([&] { return owner->center() == static_cast<platform::ui::ViewController*>(ownerHome); }));
  ASSERT_NO_FATAL_FAILURE(owner->openProject(ownerHome, kProject));

  // --- The import: written over, and said on the results themselves.
  std::vector<ImportFileViewModel> imported;
  QString line, listed;
  e2e::importFiles(owner->hands(), roadFiles(), "reimport-over-newer", imported, "English (en)",
                   [&](ImportResultsViewController& results) {
                     QLabel* said = nullptr;
                     ASSERT_TRUE(eventually([&] {
                       said = results.view()->findChild<QLabel*>("importOverwrittenLine");
                       return said && said->isVisible();
                     }));
                     line = said->text();
                     auto* show = results.view()->findChild<QPushButton*>("importOverwrittenShow");
                     ASSERT_TRUE(show && show->isVisible());
                     e2e::click(show);
                     platform::ui::AlertController* alert = nullptr;
                     ASSERT_TRUE(eventually([&] {
                       alert = dynamic_cast<platform::ui::AlertController*>(results.presentedViewController());
                       return alert && alert->view() && alert->view()->isVisible();
                     }));
                     for (const auto& entry : alert->listedLines())
                       listed += (listed.isEmpty() ? "" : "\n") + QString::fromStdString(entry);
                     owner->shot("import-over-newer-list");
                     QPushButton* ok = alert->buttonFor(platform::strings::localized("common_ok"));
                     ASSERT_TRUE(ok);
                     e2e::click(ok);
                     ASSERT_TRUE(eventually([&] { return results.presentedViewController() == nullptr; }));
                   });
  ROAD_STEP(!imported.empty());
  EXPECT_EQ(line.toStdString(),
            "The import replaced 1 text that other members saved and brought back 1 deleted key.");
  const std::string all = listed.toStdString();
  EXPECT_NE(all.find("\u201c" + ids[0] + "\u201d in German: the import replaced \u201cVom Kollegen\u201d, which Jean "
                     "Bartik saved on "),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("\u201c" + ids[1] + "\u201d had been deleted; the import brought it back."), std::string::npos)
      << all;
  EXPECT_EQ(all.find("projects/"), std::string::npos) << all;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << "nothing else: " << all;
  for (const auto& file : imported)
    for (const auto& note : file.status.notes)
      EXPECT_EQ(note.find("the import replaced"), std::string::npos) << "on the results, not behind a file's button";
  // The server holds what the import wrote, as it said.
  EXPECT_EQ(e2e::phraseOf(e2e::keyOnServer(*owner->db, changedPath), german), fromFile);
  const auto back = e2e::keyOnServer(*owner->db, deletedPath);
  ASSERT_TRUE(back.count("isDeleted"));
  EXPECT_EQ(back.at("isDeleted"), docdb::Value(false));
  saved.dispose();
}

}  // namespace tavrine
