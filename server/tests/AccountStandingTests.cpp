// What a holder of the port stands to lose, read from the documents' index,
// and the minute's line of those look-ups' times and failures.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "server/AccountStanding.h"
#include "server/DocumentStorage.h"
#include "server/Migrations.h"
#include "server/Pg.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace account_standing {

using namespace std::chrono_literals;
namespace docdb = platform::docdb;

class AccountStandingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    database = PgCluster::shared()->createDatabase();
    PgConnection c(database);
    migrate(c);
    std::vector<docdb::internal::Write> writes;
    auto user = [&](const std::string& id, const std::string& account) {
      writes.push_back(setWrite("users/" + id, {{"id", id}, {"firebaseUserId", account}}));
    };
    auto membership = [&](const std::string& id, const std::string& user, const std::string& org, int status,
                          bool deleted) {
      writes.push_back(setWrite("membership/" + id, {{"id", id}, {"userId", user}, {"orgId", org},
                                                     {"invitationStatus", int64_t(status)}, {"isDeleted", deleted}}));
    };
    for (const char* org : {"o1", "o2", "o3", "o4"})
      writes.push_back(setWrite(std::string("organizations/") + org, {{"id", org}}));
    for (int i = 1; i <= 8; ++i) user("u" + std::to_string(i), "account-" + std::to_string(i));
    user("u7b", "account-7");
    membership("m1", "u1", "o1", 76, false);
    membership("m2", "u2", "o1", 76, false);
    // o2: the other is invited, not yet a member.
    membership("m3", "u3", "o2", 42, false);
    membership("m4", "u4", "o2", 76, false);
    // o3: one membership deleted.
    membership("m5", "u5", "o3", 76, true);
    membership("m6", "u6", "o3", 76, false);
    // o4: two records of one account.
    membership("m7", "u7", "o4", 76, false);
    membership("m7b", "u7b", "o4", 76, false);
    Caller service;
    service.service = true;
    DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<OpenRules>());
    ASSERT_TRUE(storage.commit(service, docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());
  }
  std::string database;
};

// A member of an organisation another account holds a live membership of,
// and nobody else: not the invited, the deleted, one alone or with its own
// second record, one of no organisation or no record.
TEST_F(AccountStandingTest, AMemberSharesALiveOrganisationWithAnotherAccount) {
  StderrCapture log;
  AccountStanding standing(std::make_shared<PgPool>(database, 2), 1h);
  struct Case {
    const char* account;
    bool member;
  };
  for (const Case& c : {Case{"account-1", true}, Case{"account-2", true}, Case{"account-3", false},
                        Case{"account-4", false}, Case{"account-5", false}, Case{"account-6", false},
                        Case{"account-7", false}, Case{"account-8", false}, Case{"account-none", false}}) {
    SCOPED_TRACE(c.account);
    const auto s = standing.standingOf(c.account);
    EXPECT_EQ(s.member, c.member);
    EXPECT_FALSE(s.seenBefore) << "first seen now";
    EXPECT_FALSE(s.organisationBefore) << "made now";
  }
  standing.flushLog();
  EXPECT_EQ(log.text().find("account standing"), std::string::npos) << "nothing before the period is over";
}

// Changes sent to other accounts count for the owners of the clients that
// committed them, told once; none counts for an account reading its own,
// nor for the server's own flows or a client nobody owns.
TEST_F(AccountStandingTest, WritesReadByAnotherAccountCountForTheirClientsOwner) {
  PgConnection c(database);
  c.exec("INSERT INTO docdb_clients (client_id, batch_id, owner) VALUES ('ones', 1, 'account-1'), "
         "('threes', 1, 'account-3'), ('flows', 1, ''), ('unbound', 1, NULL)");
  AccountStanding standing(std::make_shared<PgPool>(database, 2), 1h);
  std::vector<std::vector<std::string>> told;
  standing.whenWritesRead([&](const std::vector<std::string>& accounts) { told.push_back(accounts); });
  EXPECT_FALSE(standing.standingOf("account-1").writesRead);
  standing.read({{"ones", "account-2"}, {"ones", "account-1"}, {"threes", "account-3"}, {"flows", "account-2"},
                 {"unbound", "account-2"}, {"unknown", "account-2"}});
  standing.flushReads();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::vector<std::string>{"account-1"});
  EXPECT_TRUE(standing.standingOf("account-1").writesRead) << "read again, not the minute's";
  EXPECT_FALSE(standing.standingOf("account-3").writesRead) << "its own";
  EXPECT_EQ(c.exec("SELECT count(*) FROM account_reads").integer(0, 0), 1);

  // In a later second: an owner read before is not told again.
  standing.read({{"ones", "account-4"}, {"threes", "account-2"}});
  std::this_thread::sleep_for(1100ms);
  standing.flushReads();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], std::vector<std::string>{"account-3"});
}

// Each period's look-ups in a line: how many, their times, and those that
// failed, whose holders keep their places as members.
TEST_F(AccountStandingTest, ItsLookUpsTimesAndFailuresAreLoggedAPeriod) {
  StderrCapture log;
  {
    AccountStanding standing(std::make_shared<PgPool>(database, 1), 0ms);
    standing.standingOf("account-1");
  }
  {
    AccountStanding away(std::make_shared<PgPool>("host=127.0.0.1 port=1 dbname=none connect_timeout=2", 1, 300ms), 0ms);
    const auto s = away.standingOf("account-3");
    EXPECT_TRUE(s.member && s.seenBefore && s.organisationBefore) << "the database away costs nobody a place";
  }
  const std::string logged = log.text();
  EXPECT_NE(logged.find("account standing: 1 look-up(s) of what a holder stands to lose in the last "),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find(" ms at the median, "), std::string::npos) << logged;
  EXPECT_NE(logged.find("; 1 failed, those holders kept as members of a team (first: "), std::string::npos) << logged;
}

}  // namespace account_standing
}  // namespace tavrine::server::test
