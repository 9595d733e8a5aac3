/*
 * Runs the providers of key messages, mentions, support threads and support messages over a test
 * backend, and checks both the lists they hand out and the documents they leave behind. Records go
 * in through a provider's save or straight into the collection, and come back through the
 * provider's observable or through `stored()`, which goes round the provider. Writes and answers
 * arrive asynchronously, so the tests await a save, wait for pending writes or poll before they
 * compare. Images pass through a test remote storage with a local cache, which a test can fill
 * beforehand or make unreachable.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/discussions/KeyMessageProvider.h"
#include "Tavrine/discussions/MentionProvider.h"
#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/discussions/SupportThread.h"
#include "Tavrine/discussions/UnreadMentionDetector.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/shared/TavrineError.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace discussion_providers_tests {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

// Blocks until the cache has answered, so the callback's references to this frame stay valid. None
// means there is no such document, which differs from a document holding an empty map.
std::optional<Map> stored(const platform::docdb::DocumentReference& document) {
  std::promise<std::optional<Map>> read;
  document.getDocument(platform::docdb::Source::Cache,
                       [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                         read.set_value(s.exists() ? std::optional<Map>(s.data()) : std::nullopt);
                       });
  return read.get_future().get();
}

// Keeps the order of the values, so comparing with an `Ids` list checks sorting as well as
// membership.
template <class T>
std::vector<std::string> ids(const std::vector<T>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) out.push_back(v.id);
  return out;
}
using Ids = std::vector<std::string>;

// Members are initialised in the order they are declared: the client needs the backend, and the
// provider needs the client and the storage, so reordering them would hand the provider unbuilt
// parts.
class KeyMessages : public ::testing::Test {
 protected:
  test::Backend backend;
  test::Client client = backend.client("a");
  testing::TestRemoteStorage storage;
  std::shared_ptr<KeyMessageProvider> provider = std::make_shared<KeyMessageProvider>(
      client.networkQueue, client.networkScheduler, client.projects, std::make_shared<test::FakeRemoteSync>(),
      storage.cacher, storage.remote);
  // The collection of the same project and key that `read()` asks for, so that tests can write raw
  // documents the provider did not shape.
  platform::docdb::CollectionReference messages = client.projects->nestedCollection(
      "p1", ProjectSubCollection::translationKeys, "k1", KeySubCollection::messages);

  // Takes the first list the provider emits. A missed wait is recorded without stopping the
  // function, so the empty case is handled before `front()` is called on it.
  std::vector<KeyMessageViewModel> read() {
    DbQueryParams params;
    params.projectId = "p1";
    params.keyId = "k1";
    test::Events<std::vector<KeyMessageViewModel>> events(provider->fetchEntities(params, true));
    EXPECT_TRUE(events.waitForValues(1));
    return events.values().empty() ? std::vector<KeyMessageViewModel>{} : events.values().front();
  }
  // The path decides the kind: `message("m1")` is a plain text, while `message("m2", "….jpg")` is
  // an image. Neither has pixels to upload until a test sets `temporaryMediaReference`.
  KeyMessageViewModel message(const std::string& id, std::string path = "") {
    return KeyMessageViewModel::make(id, "p1", "k1", "hi", path.empty() ? ChatMessageType::plainText : ChatMessageType::image,
                                     path, std::nullopt, std::nullopt, std::nullopt, "u1", Timestamp(10, 0));
  }
};

TEST_F(KeyMessages, AKeysMessagesComeSortedWithTheQueryIdsAndCachedImages) {
  EXPECT_TRUE(read().empty());
  // Written first although it is the third oldest to be listed, so the order of writing can't pass
  // for the sorting. Its stored key id differs from the query's, and the list must show the
  // query's "k1".
  messages.document("late").setData(Map{{"body", "2"}, {"creationDate", Timestamp(20, 0)}, {"keyId", "other"}});
  messages.document("first").setData(Map{{"body", "1"}, {"creationDate", Timestamp(10, 0)}});
  messages.document("tie").setData(Map{{"body", "1b"}, {"creationDate", Timestamp(10, 0)}});
  // The oldest of all at 5, so it would head the list if deleted messages weren't left out.
  messages.document("gone").setData(Map{{"creationDate", Timestamp(5, 0)}, {"isDeleted", true}});
  // The image has to be in the remote storage before the read, because the provider fetches it
  // while making the list.
  storage.put("projects/p1/chat_messages/pic.jpg");
  messages.document("pic").setData(
      Map{{"type", 54}, {"creationDate", Timestamp(30, 0)}, {"mediaUrl", "projects/p1/chat_messages/pic.jpg"}});
  messages.document("unsafe").setData(Map{{"creationDate", Timestamp(40, 0)}, {"mediaUrl", "../../etc/passwd"}});
  test::waitForPendingWrites(*client.db);
  const auto all = read();
  // By creation date the order is 10, 10, 20, 30, 40. The indexes used below rest on it: 2 is
  // "late", 3 is "pic" and 4 is "unsafe".
  EXPECT_EQ(ids(all), (Ids{"first", "tie", "late", "pic", "unsafe"}));
  EXPECT_EQ(all[2].keyId, "k1");
  EXPECT_EQ(all[3].messageType, ChatMessageType::image);
  // Asserted, not just expected, because the next check dereferences the path.
  ASSERT_TRUE(all[3].iconFullLocalUrl);
  EXPECT_TRUE(std::filesystem::exists(*all[3].iconFullLocalUrl));  // downloaded before the list came
  EXPECT_FALSE(all[4].iconFullLocalUrl);  // a path outside the cache gets no local place
}

TEST_F(KeyMessages, SavesWriteTheMessageAfterItsImageAndNothingWhenTheUploadFails) {
  test::await(provider->save(message("m1")));
  test::waitForPendingWrites(*client.db);
  auto text = stored(messages.document("m1"));
  ASSERT_TRUE(text);
  // The four keys are body, createdBy, creationDate and type; a text has no mediaUrl key.
  EXPECT_EQ(text->size(), 4u);

  auto image = message("m2", "projects/p1/chat_messages/m2.jpg");
  // Pixels together with a path are what make the save upload. Afterwards the image must be in the
  // remote storage and in the local cache, and the document must name the same path.
  image.temporaryMediaReference = platform::images::RgbaImage::filled(8, 8, 200, 10, 10);
  test::await(provider->save(image));
  EXPECT_TRUE(storage.stored("projects/p1/chat_messages/m2.jpg"));
  EXPECT_TRUE(storage.cacher->fileExists("projects/p1/chat_messages/m2.jpg"));
  EXPECT_EQ(stored(messages.document("m2"))->at("mediaUrl"), Value("projects/p1/chat_messages/m2.jpg"));

  // A pending image without a path is written as a text, without an upload.
  auto pathless = message("m3");
  pathless.temporaryMediaReference = platform::images::RgbaImage::filled(8, 8, 1, 1, 1);
  test::await(provider->save(pathless));
  // Four keys again, so no mediaUrl was written for an image that went nowhere.
  EXPECT_EQ(stored(messages.document("m3"))->size(), 4u);

  // Comes last in the test, since the uploads above need the storage to answer.
  storage.makeUnreachable();
  auto lost = message("m4", "projects/p1/chat_messages/m4.jpg");
  lost.temporaryMediaReference = platform::images::RgbaImage::filled(8, 8, 1, 1, 1);
  EXPECT_ANY_THROW(test::await(provider->save(lost)));
  // The failed upload ends the save before the document is written, so no message is left pointing
  // at an image that was never stored.
  EXPECT_FALSE(stored(messages.document("m4")));
}

class Mentions : public ::testing::Test {
 protected:
  test::Backend backend;
  test::Client client = backend.client("a");
  std::shared_ptr<MentionProvider> provider = std::make_shared<MentionProvider>(
      client.networkQueue, client.networkScheduler, client.projects, std::make_shared<test::FakeRemoteSync>());
  platform::docdb::CollectionReference collection = client.projects->subCollection(ProjectSubCollection::mentions, "p1");

  // In `users`, none stands for unread and a time for when the user read it. Both dates are 1 and
  // both names "author", so a later change of modifiedBy or modifiedDate shows that a read mark
  // was written.
  MentionViewModel mention(const std::string& id, const std::string& keyId,
                           std::map<std::string, std::optional<Timestamp>> users) {
    return {id, "p1", keyId, std::move(users), Timestamp(1, 0), Timestamp(1, 0), "author", "author", false};
  }
  std::vector<MentionViewModel> read() {
    DbQueryParams params;
    params.projectId = "p1";
    test::Events<std::vector<MentionViewModel>> events(provider->fetchEntities(params, true));
    EXPECT_TRUE(events.waitForValues(1));
    return events.values().front();
  }
};

TEST_F(Mentions, AProjectsMentionsComeByKeyAndAReadMarkTouchesOnlyItsReader) {
  // The keys are saved as b, A, a and must be listed as A, a, b, which is neither the order of
  // saving nor the order of the ids.
  for (const auto& [id, key] : std::vector<std::pair<std::string, std::string>>{{"x", "b"}, {"y", "A"}, {"z", "a"}}) {
    test::await(provider->save(mention(id, key, {{"u1", std::nullopt}, {"u2", std::nullopt}})));
  }
  test::waitForPendingWrites(*client.db);
  std::vector<std::string> keys;
  for (const auto& m : read()) keys.push_back(m.keyId);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(stored(collection.document("x"))->size(), 9u);
  // An unread user is stored as an entry with an empty value. The entry has to be there, since it
  // is what tells a mentioned user from one who wasn't mentioned.
  EXPECT_EQ(stored(collection.document("x"))->at("mentionedUsers").mapValue().at("u1"), Value());

  // From here on this local hides the fixture's `read()`, so the list can't be fetched again
  // further down in this test.
  const auto read = mention("x", "b", {{"u1", std::nullopt}, {"u2", std::nullopt}}).readBy("u1", Timestamp(7, 0));
  EXPECT_EQ(test::await(provider->markMentionRead(read, "u1", Timestamp(7, 0), collection)), read);
  test::waitForPendingWrites(*client.db);
  const auto after = *stored(collection.document("x"));
  EXPECT_EQ(after.at("mentionedUsers").mapValue().at("u1"), Value(Timestamp(7, 0)));
  // The other reader's entry is still unread, so one user's mark doesn't pass for everybody's.
  EXPECT_EQ(after.at("mentionedUsers").mapValue().at("u2"), Value());
  EXPECT_EQ(after.at("modifiedBy"), Value("u1"));
  EXPECT_EQ(after.at("modifiedDate"), Value(Timestamp(7, 0)));
}

TEST_F(Mentions, TheDetectorGroupsUnreadMentionsByKeyAndMarksThemReadWithOneTime) {
  auto detector = std::make_shared<UnreadMentionDetectorImpl>(provider, client.networkScheduler);
  // Only m1 and m4 are unread by "me": m2 was read at 3, and m3 mentions somebody else. So k1 is
  // the one key expected, with two mentions, and k2 gets no entry.
  const std::vector<MentionViewModel> all = {
      mention("m1", "k1", {{"me", std::nullopt}}), mention("m2", "k1", {{"me", Timestamp(3, 0)}}),
      mention("m3", "k2", {{"other", std::nullopt}}), mention("m4", "k1", {{"me", std::nullopt}})};
  for (const auto& m : all) test::await(provider->save(m));
  detector->detectUnreadMentions(all, "me");
  // Were the groups added to instead of rebuilt, k1 would now hold m1, m4, m1, m4.
  detector->detectUnreadMentions(all, "me");  // a second pass starts over
  ASSERT_EQ(detector->unreadMentionsPerKey.size(), 1u);
  EXPECT_EQ(ids(detector->unreadMentionsPerKey.at("k1")), (Ids{"m1", "m4"}));

  // Nothing unread, nothing written.
  detector->markMentionsAsRead("k2", "me");
  detector->markMentionsAsRead("k1", "me");
  // Read on the scheduler the detector's answers come on, which it is kept on.
  auto readOnItsScheduler = [&] {
    bool empty = false;
    // `sync` returns once the closure has run, so the reference to `empty` is valid, and running
    // on that queue keeps the read from overlapping the detector's own changes to the map.
    client.networkQueue->sync([&] { empty = detector->unreadMentionsPerKey.empty(); });
    return empty;
  };
  // The marks are answered asynchronously, so the map is polled until k1 is gone; the stored
  // values are compared only after that.
  ASSERT_TRUE(test::eventually(readOnItsScheduler));
  test::waitForPendingWrites(*client.db);
  const auto first = stored(collection.document("m1"))->at("mentionedUsers").mapValue().at("me");
  const auto fourth = stored(collection.document("m4"))->at("mentionedUsers").mapValue().at("me");
  // Checked before the equality below, because two entries that were never marked would be equal
  // too.
  EXPECT_EQ(first.type(), Value::Type::Timestamp);
  EXPECT_EQ(first, fourth);
  // The detector's own copy of m1 is updated as well, not just the stored document.
  EXPECT_FALSE(detector->allMentionsInProject[0].isUnreadBy("me"));
  // m3 is the k2 mention, and it still carries its first writer, so the call for k2 wrote nothing
  // to it.
  EXPECT_EQ(stored(collection.document("m3"))->at("modifiedBy"), Value("author"));

  // Another device read m1 meanwhile: the next pass drops it, and the key with it.
  auto elsewhere = all;
  // `all` still holds m1 and m4 as unread, so both (indexes 0 and 3) have to be marked here for k1
  // to have nothing left.
  elsewhere[0] = elsewhere[0].readBy("me", Timestamp(9, 0));
  elsewhere[3] = elsewhere[3].readBy("me", Timestamp(9, 0));
  detector->detectUnreadMentions(elsewhere, "me");
  EXPECT_TRUE(detector->unreadMentionsPerKey.empty());
  // A read mark for a mention the last pass no longer holds still forgets the key.
  detector->unreadMentionsPerKey["k9"] = {mention("gone", "k9", {{"me", std::nullopt}})};
  detector->didReadMentions({mention("gone", "k9", {{"me", Timestamp(1, 0)}})}, "k9");
  EXPECT_TRUE(detector->unreadMentionsPerKey.empty());
}

class SupportThreads : public ::testing::Test {
 protected:
  test::Backend backend;
  test::Client client = backend.client("a");
  std::shared_ptr<const TavrineDataReference> threads = client.topLevel("threads");
  std::shared_ptr<ThreadProvider> provider = std::make_shared<ThreadProvider>(client.networkQueue, threads);

  // `modified` sets the last message's date along with the modified date, so the order tests don't
  // tell which of them the provider sorts by. Both seen markers start out empty.
  ThreadViewModel thread(const std::string& id, const std::string& creator, int64_t modified, bool deleted = false) {
    return ThreadDbModel{id, "s", "m1", "hi", Timestamp(modified, 0), "", "", Timestamp(1, 0), Timestamp(modified, 0),
                         creator, creator, deleted}
        .toViewModel();
  }
};

TEST_F(SupportThreads, StaffSeeEveryThreadOthersTheirOwnNewestFirst) {
  // t4 is flagged as deleted. With its 8 it would otherwise stand between t2 (9) and t3 (7) for
  // staff, and first for its creator u1.
  for (const auto& t : {thread("t1", "u1", 5), thread("t2", "u2", 9), thread("t3", "u1", 7), thread("t4", "u1", 8, true)}) {
    test::await(provider->save(t));
  }
  UserViewModel user;
  user.id = "u1";
  UserViewModel staff;
  staff.id = "s1";
  // This flag alone opens every thread to the user: s1 created none of them.
  staff.isKelm = true;
  test::Events<std::vector<ThreadViewModel>> own(provider->observeThreads(user));
  test::Events<std::vector<ThreadViewModel>> every(provider->observeThreads(staff));
  ASSERT_TRUE(own.waitForValues(1));
  ASSERT_TRUE(every.waitForValues(1));
  EXPECT_EQ(ids(own.values().back()), (Ids{"t3", "t1"}));
  EXPECT_EQ(ids(every.values().back()), (Ids{"t2", "t3", "t1"}));
  // Asks again for u1, who is already observed, so the count must stay at one listener for u1 and
  // one for s1.
  provider->observeThreads(user);
  EXPECT_EQ(provider->listenerCount(), 2u);  // one listener per user

  // A seen marker changes its one key; the other side's survives.
  auto seen = thread("t1", "u1", 5);
  seen.messageIdSeendByKelm = "m9";
  test::await(provider->markSeenByKelm(seen));
  // Blanked on purpose, as is the changed last message below: if the creator's mark wrote the
  // whole record, it would wipe out "m9" and replace "hi".
  seen.messageIdSeendByKelm = "";
  seen.messageIdSeenByCreator = "m8";
  seen.lastMessage = "not written";
  test::await(provider->markSeenByCreator(seen));
  const auto after = *stored(threads->document("t1"));
  EXPECT_EQ(after.at("idSeendByKelm"), Value("m9"));
  EXPECT_EQ(after.at("idSeenByCreator"), Value("m8"));
  EXPECT_EQ(after.at("lastMessage"), Value("hi"));

  test::await(provider->deleteRecord(thread("t2", "u2", 9)));
  // Deleting takes the document away, unlike the isDeleted flag, which leaves it stored and merely
  // hides it from the lists.
  EXPECT_FALSE(stored(threads->document("t2")));
  // Both subscriptions are still in scope, so the count falls to zero through the clean-up and not
  // because they ended.
  provider->signOutCleanUp();
  EXPECT_EQ(provider->listenerCount(), 0u);
}

TEST(SupportMessages, AThreadsMessagesComeOldestFirstOnceTheirImagesAreCached) {
  test::Backend backend;
  auto client = backend.client("a");
  testing::TestRemoteStorage storage;
  auto threads = client.topLevel("threads");
  auto provider = std::make_shared<MessageProvider>(client.networkQueue, threads, storage.remote, storage.cacher,
                                                    client.networkScheduler);
  // An id of spaces alone names no thread: the observable completes and no listener is opened for
  // it.
  test::Events<std::vector<MessageViewModel>> blank(provider->observeMessages("  "));
  EXPECT_TRUE(test::eventually([&] { return blank.completed(); }));
  EXPECT_EQ(provider->listenerCount(), 0u);

  auto messages = threads->subCollection(ThreadSubCollection::messages, "t1");
  storage.put("threads/t1/b.jpg");
  // "b" is written before the older "a" and names another thread. The list must put it second and
  // give it the id that was observed, "t1".
  messages.document("b").setData(Map{{"creationDate", Timestamp(2, 0)}, {"threadId", "elsewhere"},
                                     {"type", 54}, {"mediaUrl", "threads/t1/b.jpg"}});
  messages.document("a").setData(Map{{"creationDate", Timestamp(1, 0)}, {"body", "first"}});
  // No such image is in the storage. The message must still be listed, so a failed download holds
  // up neither it nor the others.
  messages.document("c").setData(Map{{"creationDate", Timestamp(2, 0)}, {"mediaUrl", "threads/t1/missing.jpg"}});
  test::Events<std::vector<MessageViewModel>> events(provider->observeMessages("t1"));
  // Earlier emissions may hold fewer messages, so this waits for a list of all three instead of
  // taking the first.
  ASSERT_TRUE(test::eventually([&] { return !events.values().empty() && events.values().back().size() == 3; }));
  const auto list = events.values().back();
  EXPECT_EQ(ids(list), (Ids{"a", "b", "c"}));
  EXPECT_EQ(list[1].threadId, "t1");
  EXPECT_TRUE(storage.cacher->fileExists("threads/t1/b.jpg"));
  provider->observeMessages("t1");
  // The second call for t1 shares the listener that is already open.
  EXPECT_EQ(provider->listenerCount(), 1u);

  auto sent = MessageViewModel::make("d", "t1", "", ChatMessageType::image, "threads/t1/d.jpg", std::nullopt,
                                     platform::images::RgbaImage::filled(4, 4, 9, 9, 9), std::nullopt, "u1",
                                     Timestamp(3, 0));
  test::await(provider->save(sent));
  EXPECT_TRUE(storage.stored("threads/t1/d.jpg"));
  // Seven keys with the image's path; a support message without one stores six.
  EXPECT_EQ(stored(messages.document("d"))->size(), 7u);
  test::await(provider->deleteRecord(sent));
  EXPECT_FALSE(stored(messages.document("d")));
  // Deleting the message removes its document only; the uploaded image stays in the storage.
  EXPECT_TRUE(storage.stored("threads/t1/d.jpg"));
}

}  // namespace discussion_providers_tests
}  // namespace tavrine
