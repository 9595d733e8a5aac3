/*
 * Tests saving, reading and deleting single keys through the database client, over an embedded
 * backend on disk. The fixture gives each test its own directory, database and provider. await
 * hands back the provider's result or throws its error, so the steps of a test run strictly one
 * after another.
 */
#include <gtest/gtest.h>

#include <future>

#include "testsupport/AwaitSingle.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace key_provider_tests {

namespace docdb = platform::docdb;

using test::await;

class KeyDbProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = tavrine::test::makeTempDir("db");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    // The second argument is an aliasing shared_ptr: it points at a member of `ref` but shares
    // ownership of the whole object, so the member stays valid as long as the provider holds the
    // pointer.
    provider = std::make_shared<TranslationKeyDbProvider>(
        platform::rx::DispatchQueue::serial("io.tavrine.queue.network"),
        std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference), ref->batchWriteProvider, nullptr);
  }
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<TranslationKeyDbProvider> provider;
};

TEST_F(KeyDbProviderTest, ReadWriteDeleteOneKey) {
  EXPECT_FALSE(await(provider->fetchKey("P1", "missing")));

  TranslationKeyDbModel key;
  key.id = "menu/title";  // a "/" stays inside the id
  key.projectId = "P1";
  key.basePhrase = "Title";
  // A key flagged as deleted must still be returned by fetchKey; a missing document is what gives
  // an empty result.
  key.isDeleted = true;
  EXPECT_EQ(await(provider->save(key)).id, "menu/title");
  auto read = await(provider->fetchKey("P1", "menu/title"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->basePhrase, "Title");
  EXPECT_TRUE(read->isDeleted);

  // This document is written past the provider with an id and project that contradict its path.
  // The read has to take both from the path.
  ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", "other")
      .setData({{"id", "elsewhere"}, {"projectId", "P9"}});
  read = await(provider->fetchKey("P1", "other"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, "other");
  EXPECT_EQ(read->projectId, "P1");

  // With the backend offline, the read is answered locally, and the delete must show in the next
  // read without reaching the backend.
  backend->setOffline(true);
  EXPECT_TRUE(await(provider->fetchKey("P1", "menu/title")));
  await(provider->deleteRecord(key));
  EXPECT_FALSE(await(provider->fetchKey("P1", "menu/title")));
}

TEST_F(KeyDbProviderTest, NamesTheDatabaseCannotTakeAreRefused) {
  TranslationKeyDbModel key;
  key.projectId = "P1";
  // The id is still empty here.
  EXPECT_THROW(await(provider->save(key)), TavrineError);
  key.id = std::string(1501, 'k');
  // EXPECT_THROW checks just the type, so the error case needs a catch; FAIL() covers a save that
  // goes through.
  try {
    await(provider->save(key));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::cannotCreateOrUpdateTranslationKey);
  }
  // 1,500 bytes is the longest name accepted, one less than the refused name above.
  key.id = std::string(1500, 'k');
  EXPECT_NO_THROW(await(provider->save(key)));
  EXPECT_THROW(await(provider->fetchKey("P1", "")), TavrineError);
}

}  // namespace key_provider_tests
}  // namespace tavrine
