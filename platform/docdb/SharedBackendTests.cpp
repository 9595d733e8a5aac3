// Several clients on one backend: two members of one project.
#include <gtest/gtest.h>

#include "platform/docdb/tests/DocdbTestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;

namespace {

TEST(SharedBackendTest, ListenersSeeTheOtherClientsChanges) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  Recorder<QuerySnapshot> rec;
  auto reg = alice->collection("projects/p1/tags")
                 .whereField("deleted", FilterOp::Equal, false)
                 .addSnapshotListener(rec.callback());
  rec.waitUntil([](auto& s) { return !s.metadata.fromCache; });

  auto bobTags = bob->collection("projects/p1/tags");
  ASSERT_TRUE(waitFor([&](Completion c) { bobTags.document("t1").setData({{"deleted", false}, {"name", "ui"}}, c); }).ok());
  auto added = rec.waitUntil([](auto& s) { return s.count() == 1; });
  EXPECT_EQ(added.documents[0].data().at("name"), Value("ui"));
  EXPECT_FALSE(added.metadata.fromCache);
  EXPECT_FALSE(added.metadata.hasPendingWrites);

  Recorder<DocumentSnapshot> docRec;
  auto docReg = alice->document("projects/p1/tags/t1").addSnapshotListener(docRec.callback());
  bobTags.document("t1").setData({{"deleted", true}}, true);
  rec.waitUntil([](auto& s) { return s.count() == 0; });
  docRec.waitUntil([](auto& s) { return s.exists() && s.data().at("deleted") == Value(true); });
  bobTags.document("t1").deleteDocument();
  docRec.waitUntil([](auto& s) { return !s.exists(); });
  reg.remove();
  docReg.remove();
}

TEST(SharedBackendTest, AfterAnOutageListenersCatchUpAndQueuedWritesArrive) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  Recorder<QuerySnapshot> rec;
  auto reg = alice->collection("threads").addSnapshotListener(rec.callback());
  rec.waitUntil([](auto& s) { return !s.metadata.fromCache; });

  env.backend->setOffline(true);
  rec.waitUntil([](auto& s) { return s.metadata.fromCache; });
  bob->document("threads/th1").setData({{"title", "offline"}});
  alice->document("threads/th2").setData({{"title", "mine"}});
  auto local = rec.waitUntil([](auto& s) { return s.count() == 1; });
  EXPECT_TRUE(local.metadata.hasPendingWrites);
  EXPECT_EQ(ids(local), (std::vector<std::string>{"th2"}));

  env.backend->setOffline(false);
  auto synced = rec.waitUntil([](auto& s) {
    return s.count() == 2 && !s.metadata.fromCache && !s.metadata.hasPendingWrites;
  });
  EXPECT_EQ(ids(synced), (std::vector<std::string>{"th1", "th2"}));
  reg.remove();
}

}  // namespace
