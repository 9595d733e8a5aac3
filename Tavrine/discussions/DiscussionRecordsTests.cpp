#include <gtest/gtest.h>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/discussions/KeyMessage.h"
#include "Tavrine/discussions/Mention.h"
#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/discussions/SupportThread.h"

namespace tavrine {
namespace discussion_records_tests {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

// Lists the keys in the map's own iteration order, so an exact comparison fails on an extra key as
// well as on a missing one.
std::vector<std::string> keysOf(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  return keys;
}

TEST(DiscussionRecords, KeyMessagesReadWithDefaultsAndWriteOnlyTheirFourOrFiveKeys) {
  const auto empty = KeyMessageDbModel::initFromDictionary({});
  EXPECT_EQ(empty.id, std::string(fallbackEntityId));
  EXPECT_EQ(empty.projectId, std::string(fallbackProjectId));
  EXPECT_EQ(empty.keyId, std::string(unavailableKeyId));
  EXPECT_EQ(empty.createdBy, std::string(fallbackUserId));
  EXPECT_EQ(empty.creationDate, referenceDate());
  // 49 is the code of plain text, so a message stored without a type reads as a text.
  EXPECT_EQ(empty.type, 49);
  EXPECT_FALSE(empty.mediaUrl);
  // A key message stores no modified date or modifier of its own; both are taken from its
  // creation.
  EXPECT_EQ(empty.modifiedDate, empty.creationDate);
  EXPECT_EQ(empty.modifiedBy, empty.createdBy);

  struct Case {
    Value type;
    ChatMessageType expected;
  };
  // An unknown code such as 12 falls back to plain text. So does the text "54": it isn't converted
  // to the number 54, which would have made it an image.
  for (const auto& c : std::vector<Case>{{Value(int64_t(37)), ChatMessageType::emoji},
                                         {Value(int64_t(54)), ChatMessageType::image},
                                         {Value(int64_t(12)), ChatMessageType::plainText},
                                         {Value("54"), ChatMessageType::plainText}}) {
    EXPECT_EQ(chatMessageTypeFromCode(KeyMessageDbModel::initFromDictionary({{"type", c.type}}).type), c.expected)
        << c.type.toString();
  }

  auto text = KeyMessageViewModel::make("m1", "p1", "k1", "hello", ChatMessageType::plainText, "", std::nullopt,
                                        std::nullopt, std::nullopt, "u1", Timestamp(100, 0));
  EXPECT_EQ(keysOf(text.toDbModel().toDictionary()), (std::vector<std::string>{"body", "createdBy", "creationDate", "type"}));
  auto spaces = text.toDbModel();
  // A path of spaces counts as none, so the key is left out instead of being stored blank.
  spaces.mediaUrl = "   ";
  EXPECT_FALSE(spaces.toDictionary().contains("mediaUrl"));
  auto image = text;
  image.messageType = ChatMessageType::image;
  image.iconRelativePath = "projects/p1/chat_messages/m1.jpg";
  const auto stored = image.toDbModel();
  EXPECT_EQ(stored.toDictionary().at("mediaUrl"), Value("projects/p1/chat_messages/m1.jpg"));
  EXPECT_EQ(stored.toDictionary().at("type"), Value(int64_t(54)));
  // What is stored reads back the same once the ids come from the path.
  Map withIds = stored.toDictionary();
  // The stored map holds neither the message's id nor those of its project and key. Without these
  // three lines the fallbacks would be read and the comparison would fail.
  withIds["id"] = "m1";
  withIds["projectId"] = "p1";
  withIds["keyId"] = "k1";
  EXPECT_EQ(KeyMessageDbModel::initFromDictionary(withIds), stored);
  EXPECT_FALSE(text.localizedShortDeliveryDateText.empty());

  const auto summary = NewKeyMessageSummary::of(image);
  EXPECT_EQ(summary.messageId, "m1");
  EXPECT_EQ(summary.senderId, "u1");
  EXPECT_EQ(summary.time, Timestamp(100, 0));
}

TEST(DiscussionRecords, MentionsKnowWhoReadThemAndRoundTrip) {
  // u1 has an empty entry and so is unread, while u2 read it at 50. All nine keys are given,
  // because the map written back is compared with this one as a whole.
  const Map stored{{"id", "x1"},
                   {"projectId", "p1"},
                   {"keyId", "k1"},
                   {"mentionedUsers", Map{{"u1", Value()}, {"u2", Timestamp(50, 0)}}},
                   {"modifiedDate", Timestamp(50, 0)},
                   {"creationDate", Timestamp(10, 0)},
                   {"modifiedBy", "u2"},
                   {"createdBy", "u3"},
                   {"isDeleted", false}};
  const auto mention = MentionDbModel::initFromDictionary(stored).toViewModel();
  EXPECT_TRUE(mention.isUnreadBy("u1"));
  EXPECT_FALSE(mention.isUnreadBy("u2"));
  // Somebody who wasn't mentioned has nothing unread; a missing entry isn't the same as an empty
  // one.
  EXPECT_FALSE(mention.isUnreadBy("u9"));
  EXPECT_EQ(mention.toDbModel().toDictionary(), stored);

  struct Case {
    const char* name;
    Map map;
  };
  // One bad entry discards the whole map: u1 alone would be valid, but next to u2's number 3 it is
  // dropped too. The record itself is still read, with its other defaults.
  for (const auto& c : std::vector<Case>{{"missing", {}},
                                         {"a text", {{"mentionedUsers", "u1"}}},
                                         {"one entry of another type", {{"mentionedUsers", Map{{"u1", Value()}, {"u2", 3}}}}}}) {
    const auto read = MentionDbModel::initFromDictionary(c.map);
    EXPECT_TRUE(read.mentionedUsers.empty()) << c.name;
    EXPECT_EQ(read.createdBy, std::string(fallbackUserId)) << c.name;
  }

  // Gives a changed copy; `mention` is const and keeps u1 unread. In the copy only u1's entry
  // moves to 80, and the reader and that time also become the modifier and the modified date.
  const auto read = mention.readBy("u1", Timestamp(80, 0));
  EXPECT_EQ(read.mentionedUsers.at("u1"), Timestamp(80, 0));
  EXPECT_EQ(read.mentionedUsers.at("u2"), Timestamp(50, 0));
  EXPECT_EQ(read.modifiedBy, "u1");
  EXPECT_EQ(read.modifiedDate, Timestamp(80, 0));
}

TEST(DiscussionRecords, ThreadsAndSupportMessagesStoreTheirKeysAndReadDefaults) {
  const auto blank = ThreadDbModel::initFromDictionary({});
  EXPECT_EQ(blank.id, std::string(fallbackEntityId));
  EXPECT_EQ(blank.createdBy, std::string(fallbackUserId));
  EXPECT_EQ(blank.lastMessageDate, referenceDate());
  ThreadDbModel thread{"t1", "Hi", "m2", "last", Timestamp(3, 0), "m1", "m2", Timestamp(1, 0), Timestamp(3, 0),
                       "u1", "u2", false};
  // One key for each of the twelve values above, so unlike a key message a thread stores its own
  // id.
  EXPECT_EQ(thread.toDictionary().size(), 12u);
  EXPECT_EQ(ThreadDbModel::initFromDictionary(thread.toDictionary()), thread);
  const auto model = thread.toViewModel();
  EXPECT_EQ(model.messageIdSeenByCreator, "m1");
  EXPECT_EQ(model.messageIdSeendByKelm, "m2");
  EXPECT_EQ(model.toDbModel(), thread);

  const auto message = MessageDbModel::initFromDictionary({});
  // A support message without an id reads as an empty one, where a thread or a key message gets
  // the fallback id.
  EXPECT_EQ(message.id, "");
  EXPECT_EQ(message.type, 49);
  EXPECT_EQ(message.createdBy, std::string(fallbackUserId));
  MessageDbModel text{"m1", "t1", "hello", std::nullopt, 49, "u1", Timestamp(5, 0)};
  // Everything but the missing image path is stored, ids included, so the map reads back equal
  // with nothing added.
  EXPECT_EQ(text.toDictionary().size(), 6u);
  EXPECT_EQ(MessageDbModel::initFromDictionary(text.toDictionary()), text);
  // A newline counts as blank too, so the count stays at six until a real path makes it seven.
  text.mediaUrl = " \n";
  EXPECT_EQ(text.toDictionary().size(), 6u);
  text.mediaUrl = "threads/t1/m1.jpg";
  EXPECT_EQ(text.toDictionary().size(), 7u);
  // Without a cache there is no local place for the image.
  EXPECT_FALSE(text.toViewModel(nullptr).iconFullLocalUrl);
  // The relative path is kept even so; only the local place depends on the cache.
  EXPECT_EQ(text.toViewModel(nullptr).iconRelativePath, "threads/t1/m1.jpg");
}

TEST(DiscussionRecords, SummariesDifferByTimeAndTheSupportUserIsFreshEachTime) {
  NewMessageSummary a{"t1", "m1", "hi", ChatMessageType::plainText, Timestamp(1, 0), "u1"};
  NewMessageSummary b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<NewMessageSummary>()(a), std::hash<NewMessageSummary>()(b));
  b.time = Timestamp(2, 0);
  EXPECT_NE(a, b);
  // The time has to go into the hash as well as into the equality: it is the one field in which
  // `a` and `b` differ here.
  EXPECT_NE(std::hash<NewMessageSummary>()(a), std::hash<NewMessageSummary>()(b));

  const UnknownUserProvider provider;
  const auto first = provider.supportUser();
  // The user's dates follow the clock. Without the pause both calls could get the same time, and
  // the two users would then compare equal.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  auto second = provider.supportUser();
  EXPECT_EQ(first.firstName, "Tavrine");
  EXPECT_EQ(first.id, "ywn4dXq3dyH5OFZ7CXyD");
  EXPECT_EQ(first.createdBy, first.id);
  EXPECT_EQ(first.creationDate, first.modifiedDate);
  EXPECT_NE(first, second);
  // With the three dates copied over the users are equal, which shows that nothing else, the id
  // included, changes from call to call.
  second.creationDate = first.creationDate;
  second.modifiedDate = first.modifiedDate;
  second.tosAcceptDate = first.tosAcceptDate;
  EXPECT_EQ(first, second);
}

}  // namespace discussion_records_tests
}  // namespace tavrine
