/*
 * Checks the provider against an embedded database, covering reads, writes and failures. The tests
 * prepare and inspect documents directly through the reference, so that a provider call is
 * compared with the stored form and not with another provider call. A recorder behind the logger
 * collects the log lines for the failure test. Each test runs on a fixture of its own, so a
 * backend set to reject writes does not affect the others.
 */
#include "Tavrine/modules/notification/NotificationTokenProvider.h"

#include <gtest/gtest.h>

#include <future>

#include "Tavrine/modules/notification/NotificationTestSupport.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace notification_token_provider_tests {

namespace docdb = platform::docdb;
using test::await;

class NotificationTokenProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database = std::make_unique<notification_testing::TokenDatabase>(std::make_shared<TavrineLogger>(recorder));
    backend = database->backend;
    ref = database->ref;
    provider = database->provider;
  }
  // Returns the raw fields of the document, including any that the provider would ignore. The
  // callback shares ownership of the promise, and get blocks until it has run.
  docdb::Map stored(const std::string& id) {
    auto promise = std::make_shared<std::promise<docdb::Map>>();
    ref->notificationTokenReference.document(id).getDocument(
        [promise](const docdb::DocumentSnapshot& s, const docdb::Status&) { promise->set_value(s.dataCopy()); });
    return promise->get_future().get();
  }
  // Blocks until the write has completed, so a read that follows finds the document in place.
  void put(const std::string& id, docdb::Map data) {
    auto promise = std::make_shared<std::promise<void>>();
    ref->notificationTokenReference.document(id).setData(std::move(data), [promise](const docdb::Status&) {
      promise->set_value();
    });
    promise->get_future().get();
  }

  std::unique_ptr<notification_testing::TokenDatabase> database;
  // Created with the fixture object, before SetUp runs, because SetUp hands it to the logger.
  std::shared_ptr<platform::cloud::CrashReporterRecorder> recorder =
      std::make_shared<platform::cloud::CrashReporterRecorder>();
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<NotificationTokenProvider> provider;
};

const docdb::Timestamp kMay{1778000000, 0};


TEST_F(NotificationTokenProviderTest, ReadsWhatTheDocumentHolds) {
  EXPECT_EQ(await(provider->getEntity("nobody")), std::nullopt);

  // Three uneven entries under a stored "id" that must lose to the document id: t1 is complete, t2
  // has no date and gets referenceDate(), and the last has no token and lands under the empty key.
  put("u1", {{"id", docdb::Value("someone else")},
             {"tokens", docdb::Value(docdb::Array{
                            docdb::Value(docdb::Map{{"token", docdb::Value("t1")}, {"lastSyncDate", docdb::Value(kMay)}}),
                            docdb::Value(docdb::Map{{"token", docdb::Value("t2")}}),
                            docdb::Value(docdb::Map{{"lastSyncDate", docdb::Value(kMay)}})})}});
  const auto record = await(provider->getEntity("u1"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->id, "u1");
  EXPECT_FALSE(record->requiresRemoteSync);
  EXPECT_EQ(record->tokens, (std::map<std::string, docdb::Timestamp>{
                                {"t1", kMay}, {"t2", referenceDate()}, {"", kMay}}));

  // Unlike "nobody", this document has data, so the read gives a record, only without tokens.
  put("u2", {{"other", docdb::Value("x")}});
  EXPECT_TRUE(await(provider->getEntity("u2"))->tokens.empty());
  put("u3", {{"tokens", docdb::Value(docdb::Array{docdb::Value("not a map")})}});
  EXPECT_TRUE(await(provider->getEntity("u3"))->tokens.empty());
}

TEST_F(NotificationTokenProviderTest, WritesReplaceTheDocument) {
  // The extra field is there to disappear: the exact comparison below would fail if the write
  // merged into the old document, or if it stored the id or the sync flag.
  put("u1", {{"other", docdb::Value("x")}});
  const NotificationTokenViewModel record{"u1", {{"t1", kMay}}, true};
  EXPECT_EQ(await(provider->createOrUpdate(record)), record);  // keeps requiresRemoteSync
  EXPECT_EQ(stored("u1"),
            (docdb::Map{{"tokens", docdb::Value(docdb::Array{docdb::Value(docdb::Map{
                                       {"token", docdb::Value("t1")}, {"lastSyncDate", docdb::Value(kMay)}})})}}));

  // An empty list is still a field, so the document has data and reads as a record, not as
  // nothing.
  await(provider->createOrUpdate({"u1", {}, false}));
  EXPECT_EQ(stored("u1"), (docdb::Map{{"tokens", docdb::Value(docdb::Array{})}}));
  ASSERT_TRUE(await(provider->getEntity("u1")));  // the document stays

  // The record passed still lists t1 while the stored list is empty; deletion goes by id alone.
  await(provider->deleteEntity(record));
  EXPECT_EQ(await(provider->getEntity("u1")), std::nullopt);
}

TEST_F(NotificationTokenProviderTest, FailuresAreLoggedAndEndTheSingle) {
  backend->setRejectWrites(true);
  EXPECT_THROW(await(provider->createOrUpdate({"u1", {{"t", kMay}}, true})), docdb::DocdbError);
  // An empty id makes the read fail as well, which covers the second kind of message without
  // touching the write setting.
  EXPECT_THROW(await(provider->getEntity("")), docdb::DocdbError);
  const auto lines = recorder->lines();
  // Exactly one line per failure, in the order of the calls.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("encountered an error while creating or updating notification tokens - fileName: "
                          "modules/notification/NotificationTokenProvider - functionName: createOrUpdate(entity:)"),
            std::string::npos);
  EXPECT_NE(lines[1].find("encountered an error while retrieving a notification token for user: "),
            std::string::npos);
}

}  // namespace notification_token_provider_tests
}  // namespace tavrine
