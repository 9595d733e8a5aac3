// A member's rights change while they edit. The owner takes French from the
// colleague while the colleague types in it: the team server refuses the
// colleague's French, and the colleague's program shows the stored text
// again in every view of the key and never sends the refused text again.
// The owner removes the colleague while the colleague types: the colleague
// is told why the project closed and keeps the typing to copy.

#include <QAbstractButton>
#include <QApplication>
#include <cstring>
#include <map>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/members/screens/CreateMemberViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "platform/ui/BannerPresenter.h"
#include "platform/docdb/Database.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

namespace tavrine {
// Named: the team road's files share one unity source.
namespace access_road {

namespace docdb = platform::docdb;
using e2e::click;
using e2e::eventually;
using e2e::keyOnServer;
using e2e::phraseOf;

// The member's languages as the owner's member form writes them, through the
// owner's program; returns once the team server holds them.
void setLanguages(e2e::RoadProgram& owner, const std::string& membershipId, const std::vector<std::string>& languages) {
  docdb::Array list;
  for (const auto& language : languages) list.emplace_back(language);
  auto done = std::make_shared<e2e::Reply<docdb::Status>>();
  owner.db->document("membership/" + membershipId)
      .setData({{"languages", docdb::Value(list)}}, true, [done](const docdb::Status& s) { done->set(s); });
  ROAD_STEP(eventually([&] { return done->has_value(); }, 30));
  ASSERT_TRUE(done->value().ok()) << done->value().toString();
}

// How many writes of the key the team server refused, by its log (which writes a
// document's path as stored: "%" as "%25").
int refusedWrites(const e2e::RoadServer& server, const std::string& keysPath, const std::string& keyId) {
  std::string stored;
  for (char c : keyId) stored += c == '%' ? std::string("%25") : c == '/' ? std::string("%2F") : std::string(1, c);
  const std::string written = "refused a write of " + keysPath + "/" + stored + " by ";
  int count = 0;
  const std::string log = server.log();
  for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
    end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    if (line.find(written) != std::string::npos) ++count;
  }
  return count;
}

// Whether the member's program lets them write French in the selected project.
bool mayWriteFrench(e2e::RoadProgram& program) {
  const auto project = program.factory->userSettingsProvider->selectedProject();
  if (!project) return false;
  for (const auto& language : project->additionalLanguages)
    if (language.localeId == "fr")
      return program.factory->permissionResolver->canWriteInProject(EntityType::translationValue, language, *project);
  return false;
}

// The notice of a project taken from the member, while the window shows it.
platform::ui::AlertController* accessLostNotice(e2e::RoadProgram& program) {
  for (auto* vc = static_cast<platform::ui::ViewController*>(program.window->mainViewController()); vc;
       vc = vc->presentedViewController())
    if (auto* alert = dynamic_cast<platform::ui::AlertController*>(vc);
        alert && alert->objectName() == "projectAccessLostAlert" && alert->isViewLoaded() && alert->view()->isVisible())
      return alert;
  return nullptr;
}

// Which of the File menu's commands are on, as the member sees them: the menu
// opened by a click on its title, shown as `picture`, and closed by Escape.
std::map<std::string, bool> fileMenuAsShown(e2e::RoadProgram& program, const std::string& picture) {
  std::map<std::string, bool> on;
  auto* bar = program.window->findChild<QMenuBar*>();
  auto* menu = program.window->findChild<QMenu*>("fileMenu");
  if (!bar || !menu) return on;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  if (!eventually([&] { return menu->isVisible(); }, 5)) return on;
  for (const char* name : {"newProjectAction", "importAction", "exportAction"})
    if (auto* action = program.window->findChild<QAction*>(name)) on[name] = action->isEnabled();
  program.shot(picture);
  QTest::keyClick(menu, Qt::Key_Escape);
  eventually([&] { return !menu->isVisible(); }, 5);
  // The window the menu was over has the keyboard again.
  program.window->activateWindow();
  eventually([&] { return QApplication::activeWindow() == program.window; }, 5);
  return on;
}

// The colleague's live memberships of the organisation as the team server holds them, once
// none of `program`'s own writes is on its way: "<project or org>:<role>" each.
std::vector<std::string> liveMembershipsOnServer(e2e::RoadProgram& program, const std::string& userId,
                                                 const std::string& orgId) {
  for (int attempt = 0; attempt < 30; ++attempt) {
    auto read = std::make_shared<e2e::Reply<std::optional<std::vector<std::string>>>>();
    program.db->collection("membership").getDocuments(
        docdb::Source::Server, [read, userId, orgId](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
          std::vector<std::string> live;
          bool pending = false;
          for (const auto& d : snapshot.documents) {
            auto m = MembershipDbModel::initFromDictionary(d.data());
            if (m.userId != userId || m.orgId != orgId) continue;
            pending = pending || d.metadata().hasPendingWrites;
            if (m.isDeleted || m.invitationStatus != static_cast<std::int64_t>(InvitationStatus::accepted)) continue;
            const auto role = fromRaw<TavrineRole>(m.role);
            live.push_back((m.projectId.empty() ? std::string("org") : m.projectId) + ":" +
                           std::string(role ? localizedTitle(*role) : m.role));
          }
          std::sort(live.begin(), live.end());
          read->set(status.ok() && !snapshot.metadata.fromCache && !pending ? std::optional(live) : std::nullopt);
        });
    eventually([&] { return read->has_value(); }, 10);
    if (read->has_value() && read->value()) return *read->value();
    QTest::qWait(300);
  }
  return {"not read"};
}

}  // namespace access_road

// A suite of its own, so that ctest runs it beside the road's other steps.
class TeamRoadAccess : public TeamRoad {};

TEST_F(TeamRoadAccess, AWriteRefusedAfterADowngradeLeavesEveryViewAndIsNotSentAgain) {
  using namespace access_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  ASSERT_NO_FATAL_FAILURE(setLanguages(*owner, colleagueMembershipId, {"de", "fr"}));

  // The colleague opens the project's keys once the program knows French is theirs.
  colleague->activate();
  ASSERT_NO_FATAL_FAILURE(colleague->openProject(colleagueHome, kProject));
  ROAD_STEP(eventually([&] { return mayWriteFrench(*colleague); }, 60)) << "the colleague may write French";
  // The File menu asks what the project's cards ask: a translator neither imports nor makes projects.
  {
    const auto on = fileMenuAsShown(*colleague, "file-menu-of-a-translator");
    EXPECT_EQ(on, (std::map<std::string, bool>{{"newProjectAction", false}, {"importAction", false}, {"exportAction", true}}));
    EXPECT_EQ(colleague->showing("Manage imports"), nullptr) << "nor does the card show";
  }
  click(colleague->showing("Manage translations"));
  ManageKeysViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = colleague->first<ManageKeysViewController>();
    return list && list->currentSnapshot().keys.size() == static_cast<size_t>(importedKeys);
  }, 30));
  // The fifth key is the one the colleague works on.
  const std::string keyId = list->currentSnapshot().keys.at(4)->id;
  const std::string otherKeyId = list->currentSnapshot().keys.at(1)->id;
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  const std::string keyPath = keysPath + "/" + keyId;
  ROAD_STEP(eventually([&] { return list->mainView->cellForItem({0, 4}) != nullptr; }));
  click(list->mainView->cellForItem({0, 4}));
  auto* presenter = list->findChild<KeyEditorPresenter*>();
  ROAD_STEP(presenter);
  auto chosenIds = [&] {
    std::vector<std::string> ids;
    for (const auto& path : list->mainView->indexPathsForSelectedItems())
      if (path.section == 0 && static_cast<std::size_t>(path.item) < list->currentSnapshot().keys.size())
        ids.push_back(list->currentSnapshot().keys[static_cast<std::size_t>(path.item)]->id);
    return ids;
  };
  ROAD_STEP(eventually([&] { return chosenIds() == std::vector<std::string>{keyId}; }));

  // The owner changes another key: it arrives in the colleague's list, whose choice stays.
  auto saved = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document(keysPath + "/" + otherKeyId)
      .setData(e2e::withValue(docdb::Map(), "de|~|other", "Von der Chefin"), true,
               [saved](const docdb::Status& s) { saved->set(s); });
  ROAD_STEP(eventually([&] { return saved->has_value(); }, 30));
  ROAD_STEP(eventually([&] {
    for (const auto& key : list->currentSnapshot().keys)
      if (key->id == otherKeyId) {
        auto value = key->translationValues.find("de|~|other");
        return value != key->translationValues.end() && value->second.phrase.string == "Von der Chefin";
      }
    return false;
  }, 30)) << "the owner's change reaches the colleague's list";
  QTest::qWait(300);
  EXPECT_EQ(chosenIds(), std::vector<std::string>{keyId}) << "the choice stays on the fifth key";
  colleague->shot("list-choice-after-owners-change");
  auto field = [&](const std::string& language) -> QTextEdit* {
    QWidget* editor = presenter->editorView();
    if (!editor) return nullptr;
    // The key's first form of the language ("fr|~|one", or "fr|~|other" for a plural key).
    const QString prefix = QString::fromStdString("translationText:" + language + "|");
    for (auto* edit : editor->findChildren<QTextEdit*>())
      if (edit->objectName().startsWith(prefix) && edit->isVisible()) return edit;
    return nullptr;
  };
  QTextEdit* french = nullptr;
  ROAD_STEP(eventually([&] { return (french = field("fr")) && !french->isReadOnly() && field("de"); }));
  const std::string frenchId = french->objectName().mid(int(std::strlen("translationText:"))).toStdString();
  const std::string storedFrench = phraseOf(keyOnServer(*owner->db, keyPath), frenchId);

  // The colleague types in French; meanwhile the owner takes French away.
  click(french->viewport());
  QTest::keyClick(french, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(french, "Commencer");
  ASSERT_NO_FATAL_FAILURE(setLanguages(*owner, colleagueMembershipId, {"de"}));
  // The colleague goes on to German: the French goes out and is refused.
  click(field("de")->viewport());
  ROAD_STEP(eventually([&] { return refusedWrites(*server, keysPath, keyId) == 1; }, 60)) << server->log();
  const std::string keyName = list->currentSnapshot().keys.at(4)->key.string;
  ROAD_STEP(eventually([&] {
    return colleague->showing(QString::fromStdString("Your change of \u201c" + keyName + "\u201d was refused")) != nullptr;
  }, 30));
  // The notice is on the colleague's own window, in a row of its own: it covers none
  // of the key editor's controls (its page buttons among them) while it shows. It
  // names the language and the text refused, and its button takes the text.
  {
    QWidget* card = platform::ui::BannerPresenter::current();
    ROAD_STEP(card && card->window() == colleague->window) << "the refusal is shown on the colleague's window";
    auto* body = card->findChild<QLabel*>("bannerBody");
    ROAD_STEP(body);
    EXPECT_TRUE(body->text().contains("French") && body->text().contains("Commencer")) << body->text().toStdString();
    auto* copy = card->findChild<QPushButton*>("bannerButton");
    ROAD_STEP(copy && copy->isVisible());
    QApplication::clipboard()->clear();
    click(copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "Commencer");
    const QRect drawn(card->mapToGlobal(QPoint(0, 0)), card->size());
    int controls = 0;
    for (auto* control : colleague->window->findChildren<QAbstractButton*>()) {
      if (!control->isVisible() || card->isAncestorOf(control)) continue;
      ++controls;
      EXPECT_FALSE(drawn.intersects(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
          << "covered: " << control->objectName().toStdString() << " \"" << control->text().toStdString() << "\"";
    }
    EXPECT_GT(controls, 0);
    colleague->shot("refusal-notice-beside-the-editor");
  }

  // Every view of the key shows the stored French again: the editor's form, and its
  // field, unless French is no longer the colleague's to see (then it shows none).
  auto formFrench = [&] {
    auto container = presenter->container();
    if (!container || !container->updateKeyVC) return std::string("<no editor>");
    const auto key = container->updateKeyVC->updateKeyAdapter->buildKey(false);
    auto value = key.translationValues.find(frenchId);
    return value == key.translationValues.end() ? std::string() : value->second.phrase.string;
  };
  // (The server gives a translator no French any more: then the form holds none.)
  ROAD_STEP(eventually([&] { return formFrench() == storedFrench || formFrench().empty(); }, 30))
      << "the editor's form holds \"" << formFrench() << "\", not \"" << storedFrench << "\"";
  ROAD_STEP(eventually([&] {
    french = field("fr");
    const std::string shown = french ? french->toPlainText().toStdString() : std::string();
    return !french || shown == storedFrench || (shown.empty() && french->isReadOnly());
  }, 30)) << "the editor shows \"" << (french ? french->toPlainText().toStdString() : "") << "\"";
  ROAD_STEP(eventually([&] {
    for (const auto& key : list->currentSnapshot().keys)
      if (key->id == keyId) {
        auto value = key->translationValues.find(frenchId);
        const std::string shown = value == key->translationValues.end() ? std::string() : value->second.phrase.string;
        return shown == storedFrench || shown.empty();
      }
    return false;
  }, 30)) << "the key list's row holds the stored French";
  colleague->shot("refused-french-undone");

  // Later clicks send nothing of it again: into French and out, then the editor closed.
  if ((french = field("fr"))) click(french->viewport());
  click(field("de")->viewport());
  auto* close = colleague->window->findChild<QToolButton*>("closeKeyEditorButton");
  ROAD_STEP(close && e2e::onScreen(close));
  click(close);
  ROAD_STEP(eventually([&] { return presenter->editorView() == nullptr && presenter->pendingSaves() == 0; }, 30));
  ROAD_STEP(eventually([&] { return colleague->db->pendingWriteCount() == 0; }, 30));
  QTest::qWait(3000);  // a key loaded again after a refusal would go out again by now
  EXPECT_EQ(refusedWrites(*server, keysPath, keyId), 1) << "the refused French went out once";
  EXPECT_EQ(phraseOf(keyOnServer(*owner->db, keyPath), frenchId), storedFrench);
}

}  // namespace tavrine

namespace tavrine {

// The owner removes the colleague from the project while the colleague types
// in German: the colleague's program closes the project, says why, and shows
// what was typed in a field to copy from.
TEST_F(TeamRoadAccess, AMemberRemovedWhileTypingIsToldWhyAndKeepsTheTyping) {
  using namespace access_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  colleague->activate();
  ASSERT_NO_FATAL_FAILURE(colleague->openProject(colleagueHome, kProject));
  click(colleague->showing("Manage translations"));
  ManageKeysViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = colleague->first<ManageKeysViewController>();
    return list && list->currentSnapshot().keys.size() == static_cast<size_t>(importedKeys);
  }, 30));
  ROAD_STEP(eventually([&] { return list->mainView->cellForItem({0, 0}) != nullptr; }));
  click(list->mainView->cellForItem({0, 0}));
  auto* presenter = list->findChild<KeyEditorPresenter*>();
  ROAD_STEP(presenter);
  QTextEdit* german = nullptr;
  ROAD_STEP(eventually([&] {
    QWidget* editor = presenter->editorView();
    german = nullptr;
    if (editor)
      for (auto* edit : editor->findChildren<QTextEdit*>())
        if (edit->objectName() == "translationText:de|~|other" && edit->isVisible()) german = edit;
    return german && !german->isReadOnly();
  }));
  click(german->viewport());
  QTest::keyClick(german, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(german, "Ein halb getippter Satz");

  // The name is known before it is needed: nothing is read of the owner after the removal closes it.
  const size_t logBefore = server->log().size();

  // The owner removes the colleague; the colleague is still in the field.
  auto removed = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document("membership/" + colleagueMembershipId)
      .setData({{"isDeleted", docdb::Value(true)}}, true, [removed](const docdb::Status& s) { removed->set(s); });
  ROAD_STEP(eventually([&] { return removed->has_value(); }, 30));
  ASSERT_TRUE(removed->value().ok()) << removed->value().toString();

  platform::ui::AlertController* notice = nullptr;
  ROAD_STEP(eventually([&] { return (notice = accessLostNotice(*colleague)) != nullptr; }, 60)) << "the colleague is told";
  EXPECT_EQ(notice->alertTitle().value_or(""), "You were removed from \u201c" + kProject.toStdString() + "\u201d");
  EXPECT_NE(notice->message().value_or("").find("removed"), std::string::npos) << notice->message().value_or("");
  // By whoever last changed the membership that granted it: the owner, who made the colleague translator.
  EXPECT_NE(notice->message().value_or("").find("by Grace Hopper"), std::string::npos) << notice->message().value_or("");
  EXPECT_EQ(server->log().substr(logBefore).find("refused a read of users/" + ownerUserId), std::string::npos)
      << "the name was known before it was needed";
  ASSERT_EQ(notice->textFields().size(), 1u);
  QLineEdit* kept = notice->textFields().front();
  EXPECT_EQ(kept->text(), "Ein halb getippter Satz");
  EXPECT_TRUE(kept->isReadOnly());
  EXPECT_TRUE(kept->accessibleName().contains("German")) << kept->accessibleName().toStdString();
  // It stays while the program settles on what the colleague may still see.
  QTest::qWait(3000);
  ROAD_STEP(accessLostNotice(*colleague) == notice);
  colleague->shot("removed-from-project");
  // Copied by keyboard, then dismissed.
  kept->setFocus();
  QTest::keyClick(kept, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(kept, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Ein halb getippter Satz");
  QPushButton* ok = notice->buttonFor(platform::strings::localized("common_ok"));
  ROAD_STEP(ok);
  click(ok);
  ROAD_STEP(eventually([&] { return accessLostNotice(*colleague) == nullptr; }));
}

}  // namespace tavrine

namespace tavrine {

// The owner removes the colleague while the colleague types in German, and the
// colleague leaves the field before the program hears of it: the German goes
// out and the team server refuses it. The refusal comes first, the removal
// after; the colleague is told all the same that they left the project, and by
// whom, and keeps the German to copy.
TEST_F(TeamRoadAccess, AMemberWhoseWriteIsRefusedBeforeTheRemovalArrivesIsToldByWhomAndKeepsTheText) {
  using namespace access_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  colleague->activate();
  ASSERT_NO_FATAL_FAILURE(colleague->openProject(colleagueHome, kProject));
  click(colleague->showing("Manage translations"));
  ManageKeysViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = colleague->first<ManageKeysViewController>();
    return list && list->currentSnapshot().keys.size() == static_cast<size_t>(importedKeys);
  }, 30));
  ROAD_STEP(eventually([&] { return list->mainView->cellForItem({0, 0}) != nullptr; }));
  const std::string keyId = list->currentSnapshot().keys.at(0)->id;
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  click(list->mainView->cellForItem({0, 0}));
  auto* presenter = list->findChild<KeyEditorPresenter*>();
  ROAD_STEP(presenter);
  auto field = [&](const QString& name) -> QTextEdit* {
    QWidget* editor = presenter->editorView();
    if (editor)
      for (auto* edit : editor->findChildren<QTextEdit*>())
        if (edit->objectName() == name && edit->isVisible()) return edit;
    return nullptr;
  };
  QTextEdit* german = nullptr;
  ROAD_STEP(eventually([&] { return (german = field("translationText:de|~|other")) && !german->isReadOnly(); }));
  ROAD_STEP(field("translationText:en|~|other"));
  click(german->viewport());
  QTest::keyClick(german, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(german, "Noch nicht gesendet");

  // The owner removes the colleague, as the member list does; at once the
  // colleague goes on to the English, which sends the German.
  auto removed = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document("membership/" + colleagueMembershipId)
      .setData({{"isDeleted", docdb::Value(true)}, {"modifiedBy", docdb::Value(ownerUserId)}}, true,
               [removed](const docdb::Status& s) { removed->set(s); });
  ROAD_STEP(eventually([&] { return removed->has_value(); }, 30));
  ASSERT_TRUE(removed->value().ok()) << removed->value().toString();
  click(field("translationText:en|~|other")->viewport());
  ROAD_STEP(eventually([&] { return refusedWrites(*server, keysPath, keyId) == 1; }, 60)) << server->log();
  EXPECT_NE(server->log().find("not a member of the project"), std::string::npos) << server->log();

  platform::ui::AlertController* notice = nullptr;
  ROAD_STEP(eventually([&] { return (notice = accessLostNotice(*colleague)) != nullptr; }, 60)) << "the colleague is told";
  EXPECT_NE(notice->alertTitle().value_or("").find(kProject.toStdString()), std::string::npos);
  const std::string said = notice->message().value_or("");
  EXPECT_NE(said.find("removed"), std::string::npos) << said;
  EXPECT_NE(said.find("Grace Hopper"), std::string::npos) << "names who removed them: " << said;
  ASSERT_EQ(notice->textFields().size(), 1u) << said;
  QLineEdit* kept = notice->textFields().front();
  EXPECT_EQ(kept->text(), "Noch nicht gesendet");
  EXPECT_TRUE(kept->isReadOnly());
  EXPECT_TRUE(kept->accessibleName().contains("German")) << kept->accessibleName().toStdString();
  // The notice says it all: no banner of a refused change beside it.
  EXPECT_EQ(colleague->showing("The team server refused a change"), nullptr);
  // It stays while the program settles on what the colleague may still see.
  QTest::qWait(3000);
  ROAD_STEP(accessLostNotice(*colleague) == notice);
  EXPECT_EQ(colleague->showing("The team server refused a change"), nullptr);
  colleague->shot("refused-then-removed");
  QPushButton* ok = notice->buttonFor(platform::strings::localized("common_ok"));
  ROAD_STEP(ok);
  click(ok);
  ROAD_STEP(eventually([&] { return accessLostNotice(*colleague) == nullptr; }));
  // The project is closed: no key editor of it is left open.
  ROAD_STEP(eventually([&] { return colleague->first<ManageKeysViewController>() == nullptr; }, 30));
  colleague->shot("after-removal");
  EXPECT_EQ(phraseOf(keyOnServer(*owner->db, keysPath + "/" + keyId), "de|~|other").find("Noch nicht"), std::string::npos);
}

}  // namespace tavrine

namespace tavrine {

// The owner makes the colleague an owner of the organisation through the
// member form, then the project's translator again: the team server stores
// each, the colleague always holding exactly one live membership (the
// project's retired for the organisation's, then the other way), and the
// form shows the membership it saved.
TEST_F(TeamRoadAccess, TheOwnerMakesTheColleagueAnOwnerAndThenTheProjectsTranslatorAndTheServerStoresEach) {
  using namespace access_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  auto* members = owner->centerIs<ManageMembersViewController>();
  ROAD_STEP(members);
  auto form = members->inspectorVC.lock();
  ROAD_STEP(form && form->createMemberAdapter->form().userId == colleagueUserId);
  const std::string project = projectId;
  auto live = [&] { return liveMembershipsOnServer(*owner, colleagueUserId, organizationId); };
  auto save = [&] {
    QPushButton* button = form->macStyleBottomBar->primaryButton;
    ROAD_STEP(eventually([&] { return button->isVisible() && button->isEnabled(); }));
    click(button);
  };
  EXPECT_EQ(live(), std::vector<std::string>{project + ":" + localizedTitle(TavrineRole::translator)});

  owner->activate();
  ASSERT_NO_FATAL_FAILURE(e2e::chooseRole(*form, TavrineRole::owner));
  save();
  ROAD_STEP(eventually([&] { return live() == std::vector<std::string>{"org:" + localizedTitle(TavrineRole::owner)}; }, 60))
      << live().front();
  ROAD_STEP(eventually([&] {
    return form->createMemberAdapter->registeredEntity().projectId.empty() &&
           form->createMemberAdapter->registeredEntity().role == TavrineRole::owner && !form->holdsUnsavedWork();
  })) << "the form shows the owner's membership";
  owner->shot("member-made-owner");

  ASSERT_NO_FATAL_FAILURE(e2e::chooseRole(*form, TavrineRole::translator));
  ASSERT_NO_FATAL_FAILURE(e2e::chooseLanguages(*form, {"German"}));
  save();
  ROAD_STEP(eventually([&] {
    return live() == std::vector<std::string>{project + ":" + localizedTitle(TavrineRole::translator)};
  }, 60)) << live().front();
  ROAD_STEP(eventually([&] {
    return form->createMemberAdapter->registeredEntity().projectId == project && !form->holdsUnsavedWork();
  })) << "the form shows the project's membership";
  ROAD_STEP(members->presentedViewController() == nullptr) << "nothing was refused";
  owner->shot("member-owner-made-translator");
}

// The owner deletes the project while the colleague has it open: the
// colleague's program leaves it with the notice a removed member gets, saying
// that the project was deleted and by whom.
TEST_F(TeamRoadAccess, AProjectDeletedWhileOpenIsLeftWithANoticeSayingSo) {
  using namespace access_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  colleague->activate();
  ASSERT_NO_FATAL_FAILURE(colleague->openProject(colleagueHome, kProject));
  // Deleted as the program deletes a project: marked so, by the owner.
  auto deleted = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document("projects/" + projectId)
      .setData({{"isDeleted", docdb::Value(true)},
                {"modifiedBy", docdb::Value(ownerUserId)},
                {"modifiedDate", docdb::Value(docdb::Timestamp::now())}},
               true, [deleted](const docdb::Status& s) { deleted->set(s); });
  ROAD_STEP(eventually([&] { return deleted->has_value(); }, 30));
  ASSERT_TRUE(deleted->value().ok()) << deleted->value().toString();
  platform::ui::AlertController* notice = nullptr;
  ROAD_STEP(eventually([&] { return (notice = accessLostNotice(*colleague)) != nullptr; }, 60)) << "the colleague is told";
  EXPECT_EQ(notice->alertTitle().value_or(""), "\u201c" + kProject.toStdString() + "\u201d was deleted");
  EXPECT_EQ(notice->message().value_or(""),
            "The project \u201c" + kProject.toStdString() + "\u201d was deleted by Grace Hopper, so Tavrine closed it.");
  ROAD_STEP(eventually([&] { return dynamic_cast<HomeViewController*>(colleague->center()) != nullptr; }))
      << "the colleague is home";
  colleague->shot("project-deleted-notice");
  QPushButton* ok = notice->buttonFor(platform::strings::localized("common_ok"));
  ROAD_STEP(ok);
  click(ok);
  ROAD_STEP(eventually([&] { return accessLostNotice(*colleague) == nullptr; }));
}

// The colleague, made a viewer, has their program remove the organisation's
// record: the team server refuses it, and each member's program, started
// again, opens the organisation and its project as before.
TEST_F(TeamRoadAccess, AViewersRemovalOfTheOrganisationIsRefusedAndEveryMemberStillOpensIt) {
  using namespace access_road;
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  auto written = std::make_shared<e2e::Reply<docdb::Status>>();
  owner->db->document("membership/" + colleagueMembershipId)
      .setData({{"role", docdb::Value(std::string(toRaw(TavrineRole::viewer)))}}, true,
               [written](const docdb::Status& s) { written->set(s); });
  ROAD_STEP(eventually([&] { return written->has_value(); }, 30));
  ASSERT_TRUE(written->value().ok()) << written->value().toString();

  auto removal = std::make_shared<e2e::Reply<docdb::Status>>();
  colleague->db->document("organizations/" + organizationId).deleteDocument([removal](const docdb::Status& s) {
    removal->set(s);
  });
  ROAD_STEP(eventually([&] { return removal->has_value(); }, 30));
  EXPECT_EQ(removal->value().code(), docdb::ErrorCode::PermissionDenied) << removal->value().toString();
  bool kept = false;
  for (const auto& d : e2e::serverDocuments(*owner->db, "organizations")) kept = kept || d.documentID() == organizationId;
  EXPECT_TRUE(kept) << "the team server still holds the organisation's record";

  for (auto* program : {&owner, &colleague}) {
    const std::string member = program == &owner ? "owner" : "colleague";
    ASSERT_NO_FATAL_FAILURE(startAgain(*program, member));
    auto* home = (*program)->centerIs<HomeViewController>(60);
    ROAD_STEP(home) << "the " << member << "'s program opens the organisation";
    ROAD_STEP(eventually([&] { return e2e::widgetShowing(kProject, home->view()) != nullptr; }, 30))
        << "the " << member << " sees the project";
    (*program)->shot("home-after-a-refused-removal");
  }
}

}  // namespace tavrine
