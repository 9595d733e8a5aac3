/*
 * Checks how member data is read, written and compared: permission lists against the role tables,
 * invitations, memberships and the row values of member lists. One shared decoder and two small
 * list builders supply the permission inputs. The record tests set two behaviours side by side:
 * odd entries in a stored map must turn into defaults, while odd values in the coded form must
 * throw. Round trips are checked as well, including what they normalise on the way.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/members/MemberRows.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/coded/CodedPlist.h"

namespace tavrine {
namespace member_records_tests {

namespace docdb = platform::docdb;
using P = Permission;

// Built on first use and then shared by the tests; it is handed out as const, so one test cannot
// change the tables another one reads.
const PermissionDecoderImpl& decoder() {
  static const PermissionDecoderImpl d(std::make_shared<const TavrineRoles>());
  return d;
}

// Keeps the table's own iteration order. Results of expand are compared with this list by ==, so
// the order of the types is checked along with their verbs.
std::vector<PermissionAwareEntity> listOf(const PermissionTable& table) {
  std::vector<PermissionAwareEntity> out;
  for (const auto& [type, verbs] : table) out.push_back({type, verbs, PermissionAwareEntity::DisplayPurpose::inspect});
  return out;
}

// Works on its own copy, so the caller's list stays as it was. A type the list lacks is not added.
// The verbs are moved into the match, so the list should hold the type once.
std::vector<PermissionAwareEntity> with(std::vector<PermissionAwareEntity> list, EntityType type,
                                        std::vector<Permission> verbs) {
  for (auto& e : list) {
    if (e.entityType == type) e.permissions = std::move(verbs);
  }
  return list;
}

// An entry reads "<type code>|<verbs>". The developer table gives billing only read, so {read}
// yields nothing while {read, write} yields "83|r,w".
TEST(PermissionDecoder, EncodesOnlyDeviationsFromTheRoleTable) {
  const auto admin = listOf(decoder().defaultPermissions(TavrineRole::developer));
  struct Case {
    std::vector<PermissionAwareEntity> list;
    TavrineRole role;
    std::vector<std::string> expected;
  };
  // Verbs are written in the order of the list, hence both "83|r,w" and "83|w,r". Taking every
  // verb away is a deviation too and leaves nothing after the bar, as in "61|". The owner's tag
  // verbs start with delete here and still must yield nothing.
  const Case cases[] = {
      {listOf(decoder().defaultPermissions(TavrineRole::translator)), TavrineRole::translator, {}},
      {with(admin, EntityType::billing, {P::read, P::write}), TavrineRole::developer, {"83|r,w"}},
      {with(admin, EntityType::billing, {P::write, P::read}), TavrineRole::developer, {"83|w,r"}},
      {with(admin, EntityType::billing, {P::read}), TavrineRole::developer, {}},
      {with(listOf(decoder().defaultPermissions(TavrineRole::owner)), EntityType::tag, {P::delete_, P::read, P::write}),
       TavrineRole::owner, {}},
      {with(listOf(decoder().defaultPermissions(TavrineRole::viewer)), EntityType::task, {}), TavrineRole::viewer,
       {"61|"}},
      // Types the list lacks produce nothing.
      {{{EntityType::tag, {P::read}, PermissionAwareEntity::DisplayPurpose::inspect}}, TavrineRole::owner, {"90|r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decoder().encode(c.list, c.role), c.expected);
}

TEST(PermissionDecoder, ReadsStoredEntriesAndDropsMalformedOnes) {
  using Entry = std::optional<std::pair<EntityType, std::vector<Permission>>>;
  // An unknown verb is dropped by itself: "14|r,x,w" keeps read and write. An entry with no verbs
  // is valid and means no rights, which is not the same as a malformed entry.
  EXPECT_EQ(decoder().decodeEntry("14|r,x,w"), Entry({EntityType::filter, {P::read, P::write}}));
  EXPECT_EQ(decoder().decodeEntry("14|"), Entry({EntityType::filter, {}}));
  // Only the part between the first and the second bar holds verbs, so the "w" here is ignored.
  EXPECT_EQ(decoder().decodeEntry("14|r|w"), Entry({EntityType::filter, {P::read}}));
  EXPECT_EQ(decoder().decodeEntry("+90|d"), Entry({EntityType::tag, {P::delete_}}));
  // In order: no bar, no code, a code that is not a number, a number that is no entity type, a
  // space inside the number, a number too large for an integer, and empty text.
  for (const char* bad : {"14", "|r", "abc|r", "1000|r", "1 4|r", "99999999999999999999|r", ""})
    EXPECT_FALSE(decoder().decodeEntry(bad)) << bad;
}

TEST(PermissionDecoder, ExpandingGivesOneInspectElementPerType) {
  const auto viewer = decoder().expand({}, TavrineRole::viewer);
  EXPECT_EQ(viewer, listOf(decoder().defaultPermissions(TavrineRole::viewer)));
  EXPECT_EQ(viewer.size(), allCases<EntityType>().size());

  // Two entries name the tag type, and the first one wins: "90|r" gives read only. The malformed
  // "bad" is skipped without affecting its neighbours.
  const auto expanded = decoder().expand({"90|r", "bad", "90|w"}, TavrineRole::owner);
  auto tag = std::find_if(expanded.begin(), expanded.end(), [](auto& e) { return e.entityType == EntityType::tag; });
  // Must be an ASSERT: the next line dereferences the iterator, so the test has to stop when the
  // type was not found.
  ASSERT_NE(tag, expanded.end());
  EXPECT_EQ(tag->permissions, (std::vector<Permission>{P::read}));
  // Encoding the expanded list gives back just the one effective deviation; the duplicate and the
  // malformed entry are gone.
  EXPECT_EQ(decoder().encode(expanded, TavrineRole::owner), (std::vector<std::string>{"90|r"}));
}

TEST(RoleTables, TablesByRole) {
  const auto& roles = *decoder().roles;
  // An empty list is an entry of its own, meaning no rights. A type missing from the table would
  // make at() throw instead.
  EXPECT_EQ(roles.admin.at(EntityType::paymentArrangement), std::vector<Permission>{});
  EXPECT_EQ(roles.admin.at(EntityType::billing), std::vector<Permission>{P::read});
  EXPECT_EQ(roles.translator.at(EntityType::translationValue), (std::vector<Permission>{P::read, P::write, P::delete_}));
  EXPECT_EQ(roles.translator.at(EntityType::notAnEntity), std::vector<Permission>{P::read});
  EXPECT_EQ(roles.viewer.at(EntityType::billingAddress), std::vector<Permission>{});
  // Text that is no role gives an empty optional; MembershipDbModel::toViewModel turns that into
  // viewer.
  EXPECT_FALSE(fromRaw<TavrineRole>("jtbhmjaf9fit9awmglxd"));
}

TEST(InvitationRecord, ReadsDefaultsAndWritesEveryKey) {
  // Both entries have the wrong type, text for a date and a number for text, and must read exactly
  // as if they were missing.
  const auto empty = InvitationDbModel::initFromDictionary({{"creationDate", "yesterday"}, {"firstName", 4}});
  EXPECT_EQ(empty.firstName, "");
  EXPECT_FALSE(empty.resendDate);
  EXPECT_EQ(empty.creationDate, referenceDate());
  EXPECT_EQ(empty.createdBy, "PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(empty.modifiedBy, "PKfZ1wXAcPYfdh5IAkiX");

  const auto map = empty.toDictionary();
  // The key set is fixed: even a record made of defaults writes ten keys, with null for the resend
  // date.
  EXPECT_EQ(map.size(), 10u);
  EXPECT_TRUE(map.at("resendDate").isNull());

  InvitationViewModel v{"Ana", "Lee", "", "+44|~|7700900123", CommunicationLanguage::english, docdb::Timestamp(5, 0),
                        docdb::Timestamp(1, 0), docdb::Timestamp(2, 0), "u1", "u2"};
  auto stored = InvitationDbModel::fromViewModel(v);
  EXPECT_EQ(stored.phoneNumber, "+44 7700900123");
  EXPECT_EQ(stored.toDictionary().at("resendDate"), docdb::Value(docdb::Timestamp(5, 0)));
  // Plants a language other than English in the record. Reading ignores it, so writing the view
  // model back must store "en".
  stored.language = "fr";
  const auto back = InvitationDbModel::initFromDictionary(stored.toDictionary()).toViewModel();
  EXPECT_EQ(back.phoneNumber, "+44 7700900123");
  EXPECT_EQ(InvitationDbModel::fromViewModel(back).language, "en");

  // Only the resend date differs here, so both equality and the hash must take its presence into
  // account.
  auto unsent = v;
  unsent.resendDate.reset();
  EXPECT_NE(unsent, v);
  EXPECT_NE(unsent.hash(), v.hash());
}

TEST(InvitationRecord, CodedFormRequiresEnglishAndAllowsNoResendDate) {
  InvitationViewModel v{"Ana", "Lee", "a@b.c", "", CommunicationLanguage::english, std::nullopt,
                        docdb::Timestamp(1, 0), docdb::Timestamp(2, 0), "u1", "u2"};
  const auto coded = platform::plist::Coding<InvitationViewModel>::encode(v);
  EXPECT_EQ(platform::plist::Coding<InvitationViewModel>::decode(coded), v);
  // Changes one key of an otherwise valid dictionary, so the throw can only come from the
  // language.
  auto dict = *coded.asDictionary();
  dict.set("language", platform::plist::Value(std::string("de")));
  EXPECT_THROW(platform::plist::Coding<InvitationViewModel>::decode(platform::plist::Value(dict)),
               platform::plist::DecodingError);
  EXPECT_EQ(fromRaw<InvitationStatus>(42), InvitationStatus::notRespondedYet);
  // 0 is what a missing status reads as, and 43 lies right beside the valid 42; neither may be
  // taken for a status.
  EXPECT_FALSE(fromRaw<InvitationStatus>(0));
  EXPECT_FALSE(fromRaw<InvitationStatus>(43));
}

// A small fixed set, which lets a test choose ids that resolve ("fr-FR") and ids that do not
// ("xx-YY").
FixedLanguageProvider languages() {
  return FixedLanguageProvider({{"fr_FR", LanguageProviderImpl::makeKnownLanguage("fr_FR", SupportedBaseLanguage::French)},
                                {"de", LanguageProviderImpl::makeKnownLanguage("de", SupportedBaseLanguage::German)}});
}

TEST(MembershipRecord, AMapWithOnlyAUserReadsWithDefaults) {
  // The status is the text "42", not a number, so the record holds 0. The view model still says
  // notRespondedYet, but through the default for unknown codes and not by parsing the text.
  const auto record = MembershipDbModel::initFromDictionary({{"userId", "u1"}, {"invitationStatus", "42"}});
  EXPECT_EQ(record.id, "");
  EXPECT_EQ(record.role, "");
  EXPECT_TRUE(record.languages.empty());
  EXPECT_FALSE(record.invitation);
  EXPECT_FALSE(record.invitationAnswerDate);
  EXPECT_EQ(record.invitationStatus, 0);
  EXPECT_EQ(record.creationDate, referenceDate());
  EXPECT_EQ(record.createdBy, "PKfZ1wXAcPYfdh5IAkiX");
  const auto v = record.toViewModel(languages(), decoder());
  EXPECT_EQ(v.role, TavrineRole::viewer);
  EXPECT_EQ(v.invitationStatus, InvitationStatus::notRespondedYet);
  EXPECT_EQ(v.permissions, listOf(decoder().defaultPermissions(TavrineRole::viewer)));
}

TEST(MembershipRecord, LanguagesResolveAndRoundTrip) {
  auto record = MembershipDbModel::initFromDictionary(
      {{"role", "kI3FVfjlDm17jjIIQVGL"},
       {"languages", docdb::Array{"fr-FR", "_all_", "xx-YY"}},
       {"invitation", "not a map"},
       {"invitationStatus", 80}});
  const auto provider = languages();
  const auto v = record.toViewModel(provider, decoder());
  ASSERT_EQ(v.languages.size(), 3u);
  EXPECT_EQ(v.languages[0].localeId, "fr_FR");
  EXPECT_TRUE(v.languages[1].isAllLanguages());
  EXPECT_TRUE(v.languages[2].isUnknown());
  EXPECT_EQ(v.invitationStatus, InvitationStatus::declined);
  EXPECT_FALSE(v.invitation);

  // Ids are written in resolved form: "fr-FR" becomes "fr_FR", and the unrecognised "xx-YY"
  // becomes unknownLocaleId, so its original text is lost. The permissions equal the viewer
  // defaults and are therefore written as an empty list.
  const auto written = v.toDbModel(decoder());
  EXPECT_EQ(written.languages, (std::vector<std::string>{"fr_FR", "_all_", std::string(KnownLanguage::unknownLocaleId)}));
  EXPECT_TRUE(written.permissions.empty());
  const auto map = written.toDictionary();
  EXPECT_EQ(map.size(), 15u);
  EXPECT_TRUE(map.at("invitation").isNull());
  EXPECT_TRUE(map.at("invitationAnswerDate").isNull());
  // After that normalising the form is stable: reading the written map gives an equal view model,
  // unknown language included.
  EXPECT_EQ(MembershipDbModel::initFromDictionary(map).toViewModel(provider, decoder()), v);
}

TEST(MembershipRecord, SoftDeletionAndTheSettingsArchive) {
  MembershipViewModel m;
  m.id = "m1";
  m.userId = "u1";
  m.role = TavrineRole::owner;
  m.permissions = decoder().expand({"90|r"}, m.role);
  m.invitation = InvitationViewModel{"A", "B", "a@b.c", "", CommunicationLanguage::english, std::nullopt,
                                     docdb::Timestamp(1, 0), docdb::Timestamp(1, 0), "u0", "u0"};
  m.invitationAnswerDate = docdb::Timestamp(7, 0);
  m.invitationStatus = InvitationStatus::accepted;

  const auto deleted = m.markedDeleted("u9");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u9");
  // A second deletion by another user changes nothing, so modifiedBy still names the first one.
  EXPECT_EQ(deleted.markedDeleted("u8"), deleted);
  const auto declined = m.withInvitationAnswer(InvitationStatus::declined, docdb::Timestamp(9, 0), "u1");
  EXPECT_EQ(declined.invitationStatus, InvitationStatus::declined);
  EXPECT_EQ(declined.invitationAnswerDate, std::optional(docdb::Timestamp(9, 0)));
  // The answer date also becomes the modified date, and the person answering becomes the modifier.
  EXPECT_EQ(std::pair(declined.modifiedDate, declined.modifiedBy), std::pair(docdb::Timestamp(9, 0), std::string("u1")));

  using Archive = std::vector<MembershipViewModel>;
  const auto bytes = platform::plist::encode(Archive{m});
  EXPECT_EQ(platform::plist::decode<Archive>(bytes), Archive{m});

  auto dict = *platform::plist::Coding<MembershipViewModel>::encode(m).asDictionary();
  // The coded form rejects an unknown role, whereas the stored map would read it as viewer.
  dict.set("role", platform::plist::Value(std::string("someone else")));
  EXPECT_THROW(platform::plist::Coding<MembershipViewModel>::decode(platform::plist::Value(dict)),
               platform::plist::DecodingError);
}

TEST(MemberRows, IdentityAndDefaults) {
  // Without a highlighted text the names are joined with a space, which remains even though the
  // last name is empty: "Ann ".
  auto row = MemberSelectionViewModel::make("u1", "Ann", "", {}, "", "7700", "77XX", "+44", false, false, true,
                                           std::nullopt, true);
  EXPECT_EQ(row.highlightedText.string, "Ann ");
  auto locked = row;
  locked.allowsSelection = false;
  EXPECT_NE(row, locked);
  EXPECT_EQ(row.withHighlightedText(AttributedText("x")).userId, "u1");

  // The same text under a different kind must not compare equal.
  EXPECT_NE(UserActionResult::success("done"), UserActionResult::error("done"));
  EXPECT_EQ(UserActionResult::none(), UserActionResult::none());
  EXPECT_EQ(UserActionResult::error("no").color().asset, "color_error");

  StatefulMemberLite a{"u1", {}, {}};
  auto b = a;
  // The on-screen state takes part in equality, so selecting a row makes it a different value.
  b.state.selected = true;
  EXPECT_NE(a, b);
  EXPECT_EQ(personDisplayName("", ""), "");
}

}  // namespace member_records_tests
}  // namespace tavrine
