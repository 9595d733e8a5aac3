/*
 * Pins down when query parameters count as empty, how their text identifier is built, and how they
 * compare and hash. The identifier loses detail that equality keeps: batches are sorted for it, so
 * two unequal values can share one identifier.
 */
#include "Tavrine/data/DbQueryParams.h"

#include <gtest/gtest.h>

using tavrine::DbQueryParams;
using tavrine::DbQueryResultsModification;

// A project id of blanks alone still counts as empty, and so does a results modification with no
// id beside it.
TEST(DbQueryParams, IsEmpty) {
  DbQueryParams blank;
  blank.projectId = "   ";
  EXPECT_TRUE(blank.isEmpty());
  blank.batchOfUserIds = {"u"};
  EXPECT_FALSE(blank.isEmpty());
  DbQueryParams onlyModification;
  onlyModification.resultsModification = DbQueryResultsModification::allowOnlyAcceptedInvitations;
  EXPECT_TRUE(onlyModification.isEmpty());
}

// Single ids are joined with "|" and sorted batch elements with "-", but two batches follow each
// other with no separator, so {"a"} and {"b"} give "ab".
TEST(DbQueryParams, Identifier) {
  struct Case {
    DbQueryParams params;
    const char* identifier;
  } cases[] = {
      {{.orgId = "o1", .projectId = "p1"}, "o1|p1"},
      {{.batchOfUserIds = {"u2", "u1"}}, "u1-u2"},
      {{.orgId = "o1", .batchOfUserIds = {"u2", "u1"}}, "o1|u1-u2"},
      {{}, ""},
      {{.orgId = ""}, ""},
      {{.orgId = "o1", .projectId = " p1"}, "o1| p1"},
      {{.batchOfOrgIds = {"b", "a"}}, "a-b"},
      {{.firebaseAuthId = "x"}, "x"},
      {{.batchOfOrgIds = {"a"}, .batchOfUserIds = {"b"}}, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.params.identifier(), c.identifier);
}

TEST(DbQueryParams, EqualityAndHash) {
  const DbQueryParams a{.batchOfOrgIds = {"a", "b"}};
  const DbQueryParams b{.batchOfOrgIds = {"b", "a"}};
  EXPECT_EQ(a.identifier(), b.identifier());
  EXPECT_NE(a, b);
  EXPECT_EQ(a, (DbQueryParams{.batchOfOrgIds = {"a", "b"}}));
  EXPECT_EQ(std::hash<DbQueryParams>()(a), std::hash<DbQueryParams>()(DbQueryParams{.batchOfOrgIds = {"a", "b"}}));
  // An empty organization id differs from an absent one, although both have the identifier "".
  EXPECT_NE((DbQueryParams{.orgId = std::string()}), DbQueryParams{});
  EXPECT_FALSE(tavrine::fromRaw<DbQueryResultsModification>(5));
  EXPECT_FALSE(tavrine::fromRaw<DbQueryResultsModification>(-1));
  EXPECT_EQ(tavrine::fromRaw<DbQueryResultsModification>(4), DbQueryResultsModification::allowOnlyInProgressOrders);
}
