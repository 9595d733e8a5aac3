// The team road: the owner and a colleague, each at their own program, on a
// team server of the test's own. The owner makes the team (an organisation,
// a project of three languages, imported files, the colleague invited by
// e-mail and made translator of German); the team server refuses the
// colleague's writes outside German, and the colleague's window says so.

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "platform/docdb/Database.h"
#include "server/tests/RawCalls.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
using e2e::eventually;

// The outcome of one write through a member's client.
std::optional<docdb::Status> written(docdb::Database& db, const std::string& path, docdb::Map data) {
  auto done = std::make_shared<e2e::Reply<docdb::Status>>();
  db.document(path).setData(std::move(data), [done](const docdb::Status& s) { done->set(s); });
  eventually([&] { return done->has_value(); }, 30);
  return done->get();
}

TEST_F(TeamRoad, TwoMembersOnOneTeamServer) {
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());

  // --- The colleague's role ends at German: the team server refuses the rest.
  colleague->activate();
  const std::string keysPath = "projects/" + projectId + "/translationKeys";
  auto keys = e2e::serverDocuments(*colleague->db, keysPath);
  ASSERT_EQ(keys.size(), static_cast<size_t>(importedKeys));
  const docdb::DocumentSnapshot key = keys.front();
  const std::string keyPath = keysPath + "/" + key.documentID();

  // On the wire: a batch of the colleague's own, outside the program.
  server::test::RawDocuments raw(server->port(), colleague->idToken());
  docdb::wire::CommitOutcome outcome;
  ASSERT_TRUE(raw.commit("road-raw-colleague", 1, {server::test::setWrite(keyPath, e2e::withValue(key.data(), "fr|~|other", "Lancer la routine"))}, &outcome).ok());
  EXPECT_EQ(outcome.code(), grpc::StatusCode::PERMISSION_DENIED) << "French is not the colleague's: " << outcome.message();
  ASSERT_TRUE(raw.commit("road-raw-colleague", 2, {server::test::setWrite("projects/" + projectId, {{"name", "Renamed"}, {"organizationId", organizationId}})}, &outcome).ok());
  EXPECT_EQ(outcome.code(), grpc::StatusCode::PERMISSION_DENIED) << "the project's settings are the owner's: " << outcome.message();
  ASSERT_TRUE(raw.commit("road-raw-colleague", 3, {server::test::setWrite(keyPath, e2e::withValue(key.data(), "de|~|other", "Die Routine starten"))}, &outcome).ok());
  EXPECT_EQ(outcome.code(), 0) << "German is the colleague's: " << outcome.message();

  // Through the colleague's program: written at once, refused by the server,
  // undone, and the window says so.
  auto refused = written(*colleague->db, keyPath, e2e::withValue(key.data(), "fr|~|other", "Lancer la routine"));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->code(), docdb::ErrorCode::PermissionDenied) << refused->toString();
  QWidget* banner = nullptr;
  ROAD_STEP(eventually([&] {
    auto found = colleague->widgets<QLabel>(
        [](QLabel* l) { return e2e::plainText(l).contains("The team server refused a change"); });
    banner = found.empty() ? nullptr : found.front();
    return banner != nullptr;
  }));
  colleague->shot("refused-change");
  for (const auto& now : e2e::serverDocuments(*owner->db, keysPath)) {
    if (now.documentID() != key.documentID()) continue;
    const auto data = now.data();
    const auto& values = data.at("translations").mapValue();
    EXPECT_EQ(values.count("fr|~|other") ? values.at("fr|~|other").mapValue().at("phrase") : docdb::Value(),
              key.data().at("translations").mapValue().count("fr|~|other")
                  ? key.data().at("translations").mapValue().at("fr|~|other").mapValue().at("phrase")
                  : docdb::Value())
        << "the refused French value is not stored";
    ASSERT_TRUE(values.count("de|~|other"));
    EXPECT_EQ(values.at("de|~|other").mapValue().at("phrase"), docdb::Value("Die Routine starten"));
  }
}

}  // namespace
}  // namespace tavrine
