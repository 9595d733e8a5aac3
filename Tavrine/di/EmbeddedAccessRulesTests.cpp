// Every way into an import asks what the project's import card asks, and the
// embedded backend refuses what the team server refuses, by the same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocumentRules/AccessTableTestSupport.h"
#include "Tavrine/backend/embedded/EmbeddedAccessRules.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/members/ProjectActionRules.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/import/adapters/ImportSettingsStub.h"
#include "Tavrine/modules/import/adapters/UserSettingsImportSession.h"
#include "Tavrine/modules/project/adapters/ProjectActionAdapter.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Scheduler.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace embedded_access_rules_tests {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

docdb::Status await(const std::function<void(docdb::Completion)>& start) {
  auto done = std::make_shared<std::promise<docdb::Status>>();
  start([done](const docdb::Status& s) { done->set_value(s); });
  auto answer = done->get_future();
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    return docdb::Status(docdb::ErrorCode::Unavailable, "no answer");
  return answer.get();
}

TEST(EmbeddedAccessRules, TheEmbeddedBackendStoresWhatEachRoleMayWriteAndNoMore) {
  const auto dir = test::makeTempDir("embedded-access");
  auto backend = docdb::EmbeddedBackend::open(dir / "backend");
  auto service = docdb::Database::open({dir / "service", backend, true});
  applyAccessRules(*service, {});
  auto batch = service->batch();
  for (auto& seed : access::test::teamSeed([](const std::string& who) { return "uid-" + who; }))
    batch.setData(service->document(seed.path), std::move(seed.fields));
  ASSERT_TRUE(await([&](docdb::Completion c) { batch.commit(c); }).ok());
  // Nobody signed in writes nothing of the team's.
  auto nobody = docdb::Database::open({dir / "nobody", backend});
  EXPECT_EQ(await([&](docdb::Completion c) { nobody->document("projects/text/tags/t1").setData({{"name", "x"}}, c); }).code(),
            docdb::ErrorCode::PermissionDenied);

  std::map<std::string, std::shared_ptr<docdb::Database>> members;
  for (const auto& who : access::test::kWriters) {
    members[who] = docdb::Database::open({dir / ("cache-" + who), backend});
    members[who]->setAccount("uid-" + who);
  }
  const auto uidOf = [](const std::string& who) { return "uid-" + who; };
  // The document as the seed has it again, or gone when the seed has none.
  const auto restore = [&](const std::string& path) {
    const auto seeded = access::test::seededAt(uidOf, path);
    ASSERT_TRUE(await([&](docdb::Completion c) {
                  if (seeded)
                    service->document(path).setData(*seeded, c);
                  else
                    service->document(path).deleteDocument(c);
                }).ok());
  };
  // `undoStored`: each stored write is undone before the next.
  const auto run = [&](const std::vector<access::test::TableWrite>& table, const std::vector<std::string>& writers,
                       bool undoStored) {
    for (const auto& row : table)
      for (const auto& who : writers) {
        auto& db = *members.at(who);
        const auto path = access::test::pathFor(row, who);
        const auto status = await([&](docdb::Completion c) {
          if (row.remove)
            db.document(path).deleteDocument(c);
          else
            db.document(path).setData(access::test::fieldsFor(row.fields, who), row.merge, c);
        });
        const bool stored = std::count(row.storedFor.begin(), row.storedFor.end(), who) > 0;
        EXPECT_EQ(status.ok(), stored) << row.name << " by the " << who << ": " << status.message();
        if (status.ok() && undoStored) {
          restore(path);
        } else if (!status.ok()) {
          EXPECT_EQ(status.code(), docdb::ErrorCode::PermissionDenied) << row.name << " by the " << who;
        }
      }
  };
  // What the team keeps whoever writes, as the team server's test asks it too.
  run(access::test::keptTable(), access::test::kWriters, true);
  run(access::test::importTable(), access::test::kMembers, false);
  // Who may give which role on whose membership, as the team server's test asks it too.
  for (const auto& row : access::test::membershipTable()) {
    auto& db = *members.at(row.writer);
    const auto status = await([&](docdb::Completion c) { db.document(row.path).setData(row.fields, true, c); });
    EXPECT_EQ(status.ok(), row.stored) << row.name << ": " << status.message();
    if (status.ok()) {
      restore(row.path);
    } else {
      EXPECT_EQ(status.code(), docdb::ErrorCode::PermissionDenied) << row.name;
    }
  }
}

// A batch of many keys, as an import writes them, is judged as each of its
// keys would be alone: one refused key refuses the batch, whatever its
// neighbours of the same kind were answered.
TEST(EmbeddedAccessRules, ABatchOfKeysIsRefusedWhereOneOfItsKeysAloneWouldBe) {
  const auto dir = test::makeTempDir("embedded-access-batch");
  auto backend = docdb::EmbeddedBackend::open(dir / "backend");
  auto service = docdb::Database::open({dir / "service", backend, true});
  applyAccessRules(*service, {});
  auto seedBatch = service->batch();
  for (auto& seed : access::test::teamSeed([](const std::string& who) { return "uid-" + who; }))
    seedBatch.setData(service->document(seed.path), std::move(seed.fields));
  ASSERT_TRUE(await([&](docdb::Completion c) { seedBatch.commit(c); }).ok());
  const docdb::Map text{{"projectId", "text"}, {"translations", docdb::Map{{"en", docdb::Map{{"phrase", "Welcome"}}}}}};
  const docdb::Map file{
      {"projectId", "docs"},
      {"translations", docdb::Map{{"en", docdb::Map{{"localizableContent", docdb::Map{{"fileName", "a.png"}}}}}}}};
  docdb::Map textIntoDocs = text;
  textIntoDocs["projectId"] = "docs";
  struct Key {
    std::string project;
    docdb::Map fields;
  };
  const auto many = [](const Key& key, int n) { return std::vector<Key>(static_cast<std::size_t>(n), key); };
  const auto then = [](std::vector<Key> keys, const Key& last) {
    keys.push_back(last);
    return keys;
  };
  struct Row {
    const char* name;
    std::vector<Key> keys;
    std::vector<std::string> storedFor;
  };
  const std::vector<Row> rows = {
      {"new keys of a project of texts", many({"text", text}, 20), {"owner", "developer"}},
      {"new keys, the last into the deleted project", then(many({"text", text}, 20), {"gone", text}), {}},
      {"file keys into the project of documents", many({"docs", file}, 20), {"owner", "developer"}},
      {"file keys, then a text key into the project of documents", then(many({"docs", file}, 20), {"docs", textIntoDocs}),
       {}},
  };
  int batchNumber = 0;
  for (const auto& who : access::test::kMembers) {
    auto db = docdb::Database::open({dir / ("cache-" + who), backend});
    db->setAccount("uid-" + who);
    for (const auto& row : rows) {
      auto batch = db->batch();
      std::vector<std::string> paths;
      for (const auto& key : row.keys) {
        paths.push_back("projects/" + key.project + "/translationKeys/b" + std::to_string(batchNumber) + "-" +
                        std::to_string(paths.size()));
        batch.setData(db->document(paths.back()), key.fields, true);
      }
      ++batchNumber;
      const auto status = await([&](docdb::Completion c) { batch.commit(c); });
      const bool stored = std::count(row.storedFor.begin(), row.storedFor.end(), who) > 0;
      EXPECT_EQ(status.ok(), stored) << row.name << " by the " << who << ": " << status.message();
      // All of the batch or none of it.
      for (const auto& path : paths) {
        bool there = false;
        ASSERT_TRUE(await([&](docdb::Completion c) {
                      service->document(path).getDocument(docdb::Source::Server,
                                                          [&there, c](const docdb::DocumentSnapshot& d, const docdb::Status& s) {
                                                            there = d.exists();
                                                            c(s);
                                                          });
                    }).ok());
        EXPECT_EQ(there, stored) << row.name << " by the " << who << ": " << path;
      }
    }
  }
}

// The member of a role as the program's resolver reads them: the owner of the
// organisation, the others members of the project (the translator for German).
std::vector<MembershipViewModel> membershipsOf(const std::string& who, const std::string& projectId) {
  MembershipViewModel m;
  m.id = "m-" + who;
  m.userId = "u-" + who;
  m.orgId = "o1";
  m.invitationStatus = InvitationStatus::accepted;
  if (who == "owner") {
    m.role = TavrineRole::owner;
    return {m};
  }
  m.projectId = projectId;
  m.role = who == "developer" ? TavrineRole::developer : who == "translator" ? TavrineRole::translator : TavrineRole::viewer;
  if (who == "translator") m.languages = {LanguageProviderImpl::shared().allKnownLanguages().at("de")};
  return {m};
}

ProjectViewModel projectOfKind(ProjectKeyType kind) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = kind == ProjectKeyType::editableText ? "text" : "docs";
  p.name = "Atlas";
  p.organizationId = "o1";
  p.keyType = kind;
  return p;
}

// Role x kind x way in: the card, the File menu, its command run from a key
// or a link, the import screen behind them and the writer behind that open
// the import exactly where the card is offered.
TEST(EmbeddedAccessRules, EveryWayIntoAnImportAsksWhatTheCardAsks) {
  const auto now = rx::ImmediateScheduler::instance();
  for (const auto kind : {ProjectKeyType::editableText, ProjectKeyType::localizableAssets})
    for (const auto& who : access::test::kMembers) {
      const auto project = projectOfKind(kind);
      const std::string row = who + " of a project of " + (kind == ProjectKeyType::editableText ? "texts" : "documents");
      const bool opens = kind == ProjectKeyType::editableText && (who == "owner" || who == "developer");
      rx::BehaviorRelay<std::vector<MembershipViewModel>> memberships{membershipsOf(who, project.id)};
      auto resolver = std::make_shared<PermissionResolverImpl>(memberships.asObservable(), now);
      resolver->observeMemberships();
      auto settings = std::make_shared<test::ImportSettingsStub>();
      settings->project.accept(project);

      // The card.
      auto actions = std::make_shared<ProjectActionAdapter>(now, resolver, settings, now, now, ProjectActionAdapter::Services{});
      actions->refreshAvailableActions(project);
      EXPECT_EQ(actions->offers(ProjectSettingAction::manageImports), opens) << row << ": the card";
      // The menu bar, and its command however it is run.
      int opened = 0;
      ProjectActionViewController::Factories factories;
      factories.screens[ProjectSettingAction::manageImports] = [&opened]() -> std::shared_ptr<BaseViewController> {
        ++opened;
        return nullptr;
      };
      auto menu = std::make_shared<ProjectActionViewController>(now, actions, factories);
      EXPECT_EQ(menu->canPerformMenuCommand("import"), opens) << row << ": File > Import Files...";
      EXPECT_EQ(menu->performMenuCommand("import"), opens) << row << ": the command run";
      menu->handleAction(ProjectSettingAction::manageImports);
      EXPECT_EQ(opened, opens ? 2 : 0) << row << ": what opened";
      // The import screen reached all the same.
      ImportAdapter::Services s;
      s.writeGate = std::make_shared<ImportWriteGate>();
      s.genericScheduler = now;
      s.computationScheduler = now;
      s.permissionResolver = resolver;
      s.selectedProject = [settings] { return settings->selectedProject(); };
      auto screen = std::make_shared<ImportAdapter>(std::move(s));
      screen->bind();
      EXPECT_EQ(screen->canUserEditEntity(), opens) << row << ": the import screen";
      EXPECT_EQ(screen->validFormRelay.value().canUserEditEntity, opens) << row << ": its Import button";
      // The writer behind it takes text keys into texts only.
      EXPECT_EQ(UserSettingsImportSession::contextOf(project, UserViewModel{}).takesTextKeys,
                kind == ProjectKeyType::editableText)
          << row << ": the writer";
      // A new project is the organisation's to make, from any project.
      EXPECT_EQ(mayCreateProject(*resolver, "o1"), who == "owner") << row << ": a new project";
    }
}

}  // namespace embedded_access_rules_tests
}  // namespace tavrine
