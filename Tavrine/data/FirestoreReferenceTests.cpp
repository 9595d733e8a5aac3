/*
 * Checks the settings a new FirestoreReference leaves on its database, the paths its builders
 * produce at each depth, and how odd ids are treated. No test stores a document: they compare path
 * strings and look at an empty batch.
 */
#include "Tavrine/data/FirestoreReference.h"

#include <gtest/gtest.h>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "testsupport/TestSupport.h"

using namespace tavrine;
using platform::docdb::Database;

namespace firestore_reference_tests {
// Each call opens a database in its own temporary directory, so no reference has been taken from
// it yet and its settings can still be changed.
std::shared_ptr<Database> freshDatabase() {
  const auto dir = tavrine::test::makeTempDir("db");
  return Database::open({dir / "cache", platform::docdb::EmbeddedBackend::open(dir / "backend")});
}

TEST(FirestoreReference, SettingsAndPaths) {
  const FirestoreReference ref(freshDatabase());
  EXPECT_EQ(ref.firestoreDb->settings().cacheSizeBytes, 10'000'000'000);
  EXPECT_TRUE(ref.firestoreDb->settings().sslEnabled);
  // The deepest builder passes through all the others, so this one path exercises every level.
  EXPECT_EQ(ref.projectReference
                .nestedDocument("p1", ProjectSubCollection::translationKeys, "k1", KeySubCollection::screenshots, "s1")
                .path(),
            "projects/p1/translationKeys/k1/screenshots/s1");
  EXPECT_EQ(ref.projectReference.subCollection(ProjectSubCollection::status, "p1").path(), "projects/p1/status");
  EXPECT_EQ(ref.organizationReference.subDocument(OrgSubCollection::terms, "o1", "t1").path(), "organizations/o1/terms/t1");
  EXPECT_EQ(ref.membershipReference.mainCollection().path(), "membership");
  // The same subcollection may appear at both levels; the builders do not check which nestings
  // make sense.
  EXPECT_EQ(ref.threadReference.nestedCollection("t", ThreadSubCollection::messages, "m", ThreadSubCollection::messages).path(),
            "threads/t/messages/m/messages");
  EXPECT_EQ(ref.versionReference.document("v").path(), "version/v");
  EXPECT_EQ(ref.batchWriteProvider->writeBatch().size(), 0u);
  // Raw names match exactly, including case; an unknown or empty name gives no value.
  EXPECT_EQ(fromRaw<OrgSubCollection>("gitIntegrations"), OrgSubCollection::gitIntegrations);
  EXPECT_FALSE(fromRaw<OrgSubCollection>("GitIntegrations"));
  EXPECT_FALSE(fromRaw<OrgSubCollection>(""));
}

TEST(FirestoreReference, IdsStayOneSegment) {
  const FirestoreReference ref(freshDatabase());
  // A "/" inside an id is kept inside that segment, never a deeper document.
  const auto doc = ref.userReference.document("a/b");
  EXPECT_EQ(doc.documentID(), "a/b");
  EXPECT_EQ(doc.parent().path(), "users");
  EXPECT_ANY_THROW(ref.userReference.document(""));
}
}  // namespace firestore_reference_tests
