#include "Tavrine/data/BaseProvider.h"

#include <gtest/gtest.h>

#include "Tavrine/data/FirestoreReference.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "testsupport/TestSupport.h"

using namespace tavrine;

namespace base_provider_tests {

class ThreadProvider : public BaseProvider<std::string> {
 public:
  ThreadProvider(const FirestoreReference& ref) : BaseProvider(platform::rx::DispatchQueue::serial("io.tavrine.queue.network")), ref_(ref) {}
  int registrations = 0;
  platform::rx::Observable<Records> observeCollection(const std::string& key, const std::string&) override {
    return keyedCollection(key, [this, key](std::function<void(const Records&)> feed) {
      ++registrations;
      return ref_.threadReference.mainCollection().addSnapshotListener(
          [feed](const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status&) {
            Records ids;
            for (const auto& doc : snapshot.documents) ids.push_back(doc.documentID());
            feed(ids);
          });
    });
  }

 private:
  const FirestoreReference& ref_;
};


TEST(BaseProvider, OneListenerPerKeyUntilSignOut) {
  const auto dir = tavrine::test::makeTempDir("db");
  FirestoreReference ref(platform::docdb::Database::open({dir / "cache", platform::docdb::EmbeddedBackend::open(dir / "b")}));
  ThreadProvider provider(ref);
  auto a = provider.observeCollection("u1", "");
  auto b = provider.observeCollection("u1", "");
  EXPECT_EQ(provider.registrations, 1);
  EXPECT_EQ(provider.listenerCount(), 1u);
  provider.signOutCleanUp();
  EXPECT_EQ(provider.listenerCount(), 0u);
  provider.observeCollection("u1", "");
  EXPECT_EQ(provider.registrations, 2);
}

TEST(BaseProviderDeathTest, UnsuppliedOperationStops) {
  BaseProvider<int> base(platform::rx::DispatchQueue::serial("q"));
  EXPECT_DEATH(base.save(1), "sub classes must override the BaseProvider");
}
}  // namespace base_provider_tests
