/*
 * Checks the user record without a database: reading and writing its document map and its coded
 * form, the texts derived from it, deletion, the matching of contacts and the batching of ids.
 * Cases that need a filled-in user start from sampleUser and change the fields under test.
 * Conversions are checked as round trips, so a field forgotten on one side shows up as an unequal
 * user.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Tavrine/data/ArrayOfArraysCreator.h"
#include "Tavrine/users/ContactMatching.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace user_record_tests {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::strings::localized;

// Leaves the flags, the terms date and the language unset, which gives the smallest document. The
// modified date has a fraction of a second, so a conversion that dropped it would be noticed.
UserViewModel sampleUser() {
  UserViewModel u;
  u.id = "u1";
  u.firstName = "Ada";
  u.lastName = "Lovelace";
  u.email = "ada@example.com";
  u.phoneNumber = "+44|~|7911123456";
  u.firebaseUserId = "fb1";
  u.modifiedDate = Timestamp(1700000000, 123456000);
  u.creationDate = Timestamp(1600000000, 0);
  u.createdBy = "u1";
  u.modifiedBy = "u1";
  return u;
}

TEST(UserRecord, DamagedDocumentsReadWithDefaults) {
  const auto empty = UserDbModel::initFromDictionary({});
  // The fallback id is spelled out instead of using unknownUserId, so a change of the constant
  // fails here.
  EXPECT_EQ(empty.createdBy, "PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(empty.modifiedBy, "PKfZ1wXAcPYfdh5IAkiX");
  // 978307200 seconds is 2001-01-01 00:00:00 UTC, the date given to records without one.
  EXPECT_EQ(empty.creationDate, Timestamp(978307200, 0));
  EXPECT_EQ(empty.modifiedDate, Timestamp(978307200, 0));
  EXPECT_FALSE(empty.tosAcceptDate);
  EXPECT_FALSE(empty.languagePreference);

  // A value of the wrong type counts as missing and isn't converted: the number 7 doesn't become
  // "7". Valid fields beside it are still read.
  const auto odd = UserDbModel::initFromDictionary(
      {{"isKelm", "true"}, {"firstName", 7}, {"email", platform::docdb::Value()}, {"isTestUser", true},
       {"tosAcceptDate", Timestamp(5, 6)}, {"languagePreference", "de"}});
  EXPECT_FALSE(odd.isKelm);  // a text is not a flag
  EXPECT_EQ(odd.firstName, "");
  EXPECT_EQ(odd.email, "");
  EXPECT_TRUE(odd.isTestUser);
  EXPECT_EQ(odd.tosAcceptDate, Timestamp(5, 6));
  EXPECT_EQ(odd.languagePreference, "de");
}

TEST(UserRecord, WritesTwelveKeysAndTheOptionalOnesOnlyWhenSet) {
  auto user = sampleUser();
  Map plain = user.toDbModel().toDictionary();
  // Twelve keys are written even when their values are empty or false; the four listed below bring
  // a full record to sixteen.
  EXPECT_EQ(plain.size(), 12u);
  for (const char* key : {"isKelm", "isTestUser", "tosAcceptDate", "languagePreference"}) EXPECT_FALSE(plain.count(key)) << key;

  user.isKelm = true;
  user.isTestUser = true;
  // The largest possible fraction of a second would expose rounding on the way.
  user.tosAcceptDate = Timestamp(1650000000, 999999999);
  user.languagePreference = "fr";
  Map full = user.toDbModel().toDictionary();
  EXPECT_EQ(full.size(), 16u);
  // The document round-trips without loss, nanoseconds included.
  EXPECT_EQ(UserDbModel::initFromDictionary(full).toViewModel(), user);
}

TEST(UserRecord, EqualityAndHashCoverEveryField) {
  const auto a = sampleUser();
  auto b = a;
  b.modifiedDate = Timestamp(1700000001, 0);
  EXPECT_NE(a, b);
  // a and b differ only in the modified date; an equality that ignored it would leave one element
  // in the set.
  std::unordered_set<UserViewModel> set{a, b};
  EXPECT_EQ(set.size(), 2u);
  auto c = a;
  c.tosAcceptDate = a.modifiedDate;
  // Unequal users may share a hash in general. This pair shows that the terms date enters it.
  EXPECT_NE(std::hash<UserViewModel>{}(a), std::hash<UserViewModel>{}(c));
}

TEST(UserRecord, NamesAndContactLabels) {
  const PhoneNumberPresenterImpl presenter;
  auto user = sampleUser();
  EXPECT_EQ(user.displayName(), "Ada Lovelace");
  EXPECT_EQ(user.contactLabel(presenter), "ada@example.com");
  // An e-mail of spaces counts as none, so the label falls back to the phone number.
  user.email = "   ";
  EXPECT_EQ(user.contactLabel(presenter), "+44 7911 123456");

  auto guest = sampleUser();
  // Name and e-mail are still filled in, yet the anonymous flag wins over both.
  guest.isAnonymous = true;
  EXPECT_EQ(guest.contactLabel(presenter), localized("title_guest_user"));
  EXPECT_EQ(guest.displayName(), localized("not_available"));

  auto unknown = sampleUser();
  unknown.id = std::string(unknownUserId);
  EXPECT_EQ(unknown.displayName(), localized("not_available"));
}

TEST(UserRecord, PhoneParts) {
  struct Case {
    const char* stored;
    const char* code;
    const char* national;
  };
  // Without a separator both parts are empty, and the whole number isn't taken as the national
  // part. Anything after a second separator is dropped.
  for (const Case& c : {Case{"", "", ""}, Case{"+447911123456", "", ""}, Case{"+44|~|7911123456", "+44", "7911123456"},
                        Case{"+44|~|7911|~|extra", "+44", "7911"}, Case{"|~|", "", ""}}) {
    UserViewModel u;
    u.phoneNumber = c.stored;
    EXPECT_EQ(u.dialingCode(), c.code) << c.stored;
    EXPECT_EQ(u.nationalPhoneNumber(), c.national) << c.stored;
  }
}

TEST(UserRecord, MarkedDeletedOnce) {
  const auto user = sampleUser();
  const auto deleted = user.markedDeleted("admin");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "admin");
  EXPECT_GT(deleted.modifiedDate, user.modifiedDate);
  // Deleting again changes nothing: the first deletion's date and user stay.
  EXPECT_EQ(deleted.markedDeleted("someone else"), deleted);
}

TEST(UserRecord, CodedFormRoundTripsAndRequiresItsKeys) {
  auto user = sampleUser();
  user.isKelm = true;
  const auto bytes = platform::plist::encode(user);
  EXPECT_EQ(platform::plist::decode<UserViewModel>(bytes), user);  // no optionals: both stay missing

  user.tosAcceptDate = Timestamp(1650000000, 250000000);
  user.languagePreference = "en";
  EXPECT_EQ(platform::plist::decode<UserViewModel>(platform::plist::encode(user)), user);

  // Encodes to a value instead of bytes so that one key can be removed before decoding. Unlike the
  // document reader, this form throws for a missing required key.
  auto value = platform::plist::Coding<UserViewModel>::encode(user);
  platform::plist::Dictionary dict = *value.asDictionary();
  dict.erase("isDeleted");
  EXPECT_THROW(platform::plist::Coding<UserViewModel>::decode(platform::plist::Value(dict)),
               platform::plist::DecodingError);
}

TEST(UserRecord, DebugDescriptionLeavesOutAnonymityModificationAndTheAccountId) {
  auto user = sampleUser();
  user.creationDate = Timestamp(978307200, 0);
  EXPECT_EQ(user.debugDescription(),
            "id: u1, firstName: Ada, lastName: Lovelace, email: ada@example.com, phoneNumber: +44|~|7911123456, "
            "firebaseUserId: set, isKelm: false, isTestUser: false, tosAcceptDate: null, languagePreference: null, "
            "modifiedBy: u1, creationDate: 2001-01-01 00:00:00 +0000, createdBy: u1, isDeleted: false");
  user.tosAcceptDate = Timestamp(1650000000, 0);
  // 1650000000 falls on 2022-04-15 in UTC; only the day is printed.
  EXPECT_NE(user.debugDescription().find("tosAcceptDate: 2022-04-15,"), std::string::npos);
  user.firebaseUserId.clear();
  EXPECT_NE(user.debugDescription().find("firebaseUserId: none,"), std::string::npos);
}

TEST(ContactMatching, EmailsIgnoreCaseAndPhonesCompareInE164) {
  EXPECT_TRUE(sameEmail("Ada@Example.COM", "ada@example.com"));
  EXPECT_FALSE(sameEmail("ada@example.com", "ada@example.org"));
  EXPECT_TRUE(samePhoneNumber("+44|~|07911 123456", "+44|~|7911123456"));
  // A missing plus sign and hyphens make no difference, but another country code in the next check
  // does.
  EXPECT_TRUE(samePhoneNumber("44|~|7911-123-456", "+44|~|7911123456"));
  EXPECT_FALSE(samePhoneNumber("+44|~|7911123456", "+1|~|7911123456"));
  // The text as typed comes first, then its normalised form, so a query can match records stored
  // either way.
  EXPECT_EQ(phoneQueryValues("+44|~|07911 123456"), (std::vector<std::string>{"+44|~|07911 123456", "+44|~|7911123456"}));
  EXPECT_EQ(emailQueryValues("Ada@x.org"), (std::vector<std::string>{"Ada@x.org", "ada@x.org"}));
}

TEST(ArrayOfArraysCreator, SplitsAndJoins) {
  auto ids = [](int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("id" + std::to_string(i));
    return out;
  };
  ArrayOfArraysCreator<std::string, int> creator(10);
  // 25 ids give batches of 10, 10 and 5. An exact multiple, as with ten ids below, adds no empty
  // batch at the end.
  const auto batches = creator.makeBatches(ids(25));
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 10u);
  EXPECT_EQ(batches[2], (std::vector<std::string>{"id20", "id21", "id22", "id23", "id24"}));
  EXPECT_EQ(creator.makeBatches(ids(10)).size(), 1u);
  EXPECT_TRUE(creator.makeBatches({}).empty());
  // Duplicates are kept; removing them is up to the caller.
  EXPECT_EQ(creator.makeBatches({"a", "a"}).front(), (std::vector<std::string>{"a", "a"}));

  // Sizes below two act as two, so three ids split into 2 and 1.
  for (int small : {1, 0, -4}) {
    creator.setBatchSize(small);
    const auto pairs = creator.makeBatches(ids(3));
    ASSERT_EQ(pairs.size(), 2u) << small;
    EXPECT_EQ(pairs[0].size(), 2u);
    EXPECT_EQ(pairs[1].size(), 1u);
  }
  // Joining keeps the batch order, and an empty batch adds nothing.
  EXPECT_EQ(creator.joinBatches({{1, 2}, {}, {3, 4, 5}}), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(creator.joinBatches({}).empty());
}

}  // namespace user_record_tests
}  // namespace tavrine
