/*
 * Checks that records survive the trip to a database map and back, and that missing or mistyped
 * fields turn into defaults instead of errors. Most records are built by position, given to
 * toDictionary(), read back with initFromDictionary() and compared as a whole, so a field lost on
 * either side shows up as an inequality. Map sizes are checked as well, because a field forgotten
 * in both directions could otherwise go unnoticed.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/data/GithubBranchDbModel.h"
#include "Tavrine/data/StatusDbModel.h"
#include "Tavrine/data/TagDbModel.h"
#include "Tavrine/data/TermDbModel.h"
#include "platform/docdb/FieldValue.h"

using namespace tavrine;
using platform::docdb::Map;
using platform::docdb::Timestamp;

TEST(Records, EmptyMapsGiveDefaults) {
  const auto status = StatusDbModel::initFromDictionary({});
  EXPECT_EQ(status.id, "");
  EXPECT_EQ(status.hexColor, "");
  // The number is spelled out here so that a changed default fails the test, even if
  // referenceDate() changes with it.
  EXPECT_EQ(status.creationDate, Timestamp(978307200, 0));
  EXPECT_EQ(status.modifiedDate, referenceDate());
  EXPECT_EQ(status.createdBy, fallbackUserId);
  EXPECT_EQ(status.modifiedBy, fallbackUserId);
  EXPECT_FALSE(status.isDeleted);
  const auto term = TermDbModel::initFromDictionary({});
  // A term without an id gets a fallback id, whereas a status keeps an empty one.
  EXPECT_EQ(term.id, fallbackEntityId);
  EXPECT_EQ(term.orgId, fallbackOrgId);
  EXPECT_TRUE(term.translations.empty());
  // A value of the wrong type counts as missing: the text "true" is not converted to a bool, nor
  // 12 to a timestamp.
  const auto mistyped = StatusDbModel::initFromDictionary(Map{{"isDeleted", "true"}, {"modifiedDate", 12}});
  EXPECT_FALSE(mistyped.isDeleted);
  EXPECT_EQ(mistyped.modifiedDate, referenceDate());
}

TEST(Records, RoundTrips) {
  // Neighbouring fields of one type get different values, so swapping the two dates or the two
  // users breaks the comparison.
  const StatusDbModel status{"s1", "p1", "Done", "46A2FF", Timestamp(10, 5), Timestamp(9, 0), "u1", "u2", true};
  EXPECT_EQ(status.toDictionary().size(), 9u);
  EXPECT_EQ(StatusDbModel::initFromDictionary(status.toDictionary()), status);

  const TermTranslation de{"t1", "de", "Schlüssel", Timestamp(1, 0), Timestamp(2, 0), "u1", "u1", false};
  const TermTranslation fr{"t2", "fr", "clé", Timestamp(1, 0), Timestamp(2, 0), "u1", "u1", false};
  const TermDbModel term{"k", "o1", "key", "a key", {de, fr}, true, Timestamp(3, 0), Timestamp(1, 0), "u1", "u2", false};
  const Map map = term.toDictionary();
  EXPECT_EQ(map.size(), 11u);
  // Must stop the test on failure, since the next line reads element 1.
  ASSERT_EQ(map.at("translations").arrayValue().size(), 2u);
  EXPECT_EQ(map.at("translations").arrayValue()[1].mapValue().at("localeId").stringValue(), "fr");
  EXPECT_EQ(TermDbModel::initFromDictionary(map), term);

  TagDbModel tag{"g1", "p1", "ui", "FF0000", Timestamp(3, 0), Timestamp(1, 0), "u1", "u2", false, Timestamp(99, 0)};
  const Map tagMap = tag.toDictionary();
  EXPECT_EQ(tagMap.size(), 10u);
  // The local value of 99 seconds is not written; the server's placeholder takes its place.
  EXPECT_EQ(tagMap.at("remoteDate"), platform::docdb::FieldValue::serverTimestamp());
  Map resolved = tagMap;
  resolved["remoteDate"] = nullptr;  // a pending server time reads as null from the cache
  // The null entry reads back as no date, so the expected tag must lose its own date before the
  // comparison.
  tag.remoteDate.reset();
  EXPECT_EQ(TagDbModel::initFromDictionary(resolved), tag);
}

TEST(Records, GithubBranchAndPlaceholder) {
  // The two absent optionals are left out of the map, which leaves four entries.
  const GithubBranchDbModel plain{std::nullopt, std::nullopt, "main", "abc", true, "https://x/main"};
  EXPECT_EQ(plain.toDictionary().size(), 4u);
  EXPECT_EQ(GithubBranchDbModel::initFromDictionary(plain.toDictionary()), plain);
  const GithubBranchDbModel labelled{"me:main", "refs/heads/main", "main", "abc", false, "u"};
  EXPECT_EQ(GithubBranchDbModel::initFromDictionary(labelled.toDictionary()), labelled);
  EXPECT_FALSE(GithubBranchDbModel::initFromDictionary(Map{{"isProtected", "true"}}).isProtected);
  EXPECT_EQ(GithubBranchDbModel::initFromDictionary({}), (GithubBranchDbModel{std::nullopt, std::nullopt, "", "", false, ""}));
  EXPECT_EQ(DummyDbModel{}.toDictionary().size(), 6u);
}
