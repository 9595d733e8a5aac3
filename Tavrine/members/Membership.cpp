/*
 * Carries a membership between its stored map, MembershipDbModel and MembershipViewModel, and
 * through a plist form. Raw roles, locale ids, status codes and permission deviations stay raw in
 * the record; toViewModel resolves them with a language provider and a permission decoder, and
 * toDbModel reverses that. Stored maps are read leniently with fallbacks, while the plist decoders
 * throw on unknown codes. Changes such as deletion or an answered invitation return modified
 * copies and leave the original alone. The last part reduces memberships to the table the access
 * rules work on.
 */
#include "Tavrine/members/Membership.h"

#include <utility>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/members/RecordSupport.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/coded/CodedPlist.h"

namespace tavrine {

namespace docdb = platform::docdb;

namespace {

// The texts of an array entry; elements of another type are skipped.
std::vector<std::string> texts(const docdb::Map& map, std::string_view key) {
  // A missing key and an entry that is no array both give an empty list, so callers cannot tell
  // the two apart.
  std::vector<std::string> out;
  const auto* v = fields::find(map, key);
  if (const auto* a = v ? v->ifArray() : nullptr) {
    for (const auto& e : *a) {
      if (const auto* s = e.ifString()) out.push_back(*s);
    }
  }
  return out;
}

// Created on first use and kept until the program ends, so the returned reference stays valid. It
// serves the toDbModel overload that takes no decoder.
const PermissionDecoder& defaultDecoder() {
  static const PermissionDecoderImpl decoder(std::make_shared<const TavrineRoles>());
  return decoder;
}

}  // namespace

// The set of fifteen keys is fixed. An absent invitation or answer date is written as null, and
// empty lists are still written as arrays.
docdb::Map MembershipDbModel::toDictionary() const {
  return {{"id", id},
          {"userId", userId},
          {"projectId", projectId},
          {"orgId", orgId},
          {"role", role},
          {"languages", fields::stringArray(languages)},
          {"permissions", fields::stringArray(permissions)},
          {"invitation", invitation ? docdb::Value(invitation->toDictionary()) : docdb::Value()},
          {"invitationAnswerDate", invitationAnswerDate ? docdb::Value(*invitationAnswerDate) : docdb::Value()},
          {"invitationStatus", invitationStatus},
          {"creationDate", creationDate},
          {"modifiedDate", modifiedDate},
          {"createdBy", createdBy},
          {"modifiedBy", modifiedBy},
          {"isDeleted", isDeleted}};
}

MembershipDbModel MembershipDbModel::initFromDictionary(const docdb::Map& map) {
  MembershipDbModel r;
  r.id = record::text(map, "id");
  r.userId = record::text(map, "userId");
  r.projectId = record::text(map, "projectId");
  r.orgId = record::text(map, "orgId");
  // Kept as raw text, known or not; the fallback to viewer is applied only in toViewModel.
  r.role = record::text(map, "role");
  r.languages = texts(map, "languages");
  r.permissions = texts(map, "permissions");
  // An entry that is no map, such as text, leaves the invitation unset instead of failing the
  // record.
  if (const auto* invitation = fields::map(map, "invitation")) r.invitation = InvitationDbModel::initFromDictionary(*invitation);
  r.invitationAnswerDate = record::optionalTimestamp(map, "invitationAnswerDate");
  // Stored unchecked: a missing or non-numeric status reads as 0, and toViewModel decides what
  // that means.
  r.invitationStatus = fields::integer(map, "invitationStatus");
  r.creationDate = record::timestamp(map, "creationDate");
  r.modifiedDate = record::timestamp(map, "modifiedDate");
  r.createdBy = record::text(map, "createdBy", fallbackUserId);
  r.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  r.isDeleted = record::flag(map, "isDeleted");
  return r;
}

MembershipViewModel MembershipDbModel::toViewModel(const LanguageProvider& languageProvider,
                                                   const PermissionDecoder& permissionDecoder) const {
  MembershipViewModel v;
  v.id = id;
  v.userId = userId;
  v.projectId = projectId;
  v.orgId = orgId;
  // An unknown or empty role gets the viewer role. This has to be set before the permissions are
  // expanded, because expand fills in the defaults of v.role.
  v.role = fromRaw<TavrineRole>(role).value_or(TavrineRole::viewer);
  v.languages.reserve(languages.size());
  // Each stored id yields one language in the same order. An unrecognised id is kept as an unknown
  // language, so three ids always give three entries.
  for (const auto& language : languages) v.languages.push_back(languageProvider.languageForStoredLocaleId(language));
  v.permissions = permissionDecoder.expand(permissions, v.role);
  v.invitationAnswerDate = invitationAnswerDate;
  // Anything but the three other codes (a missing status included) is an open invitation.
  v.invitationStatus = InvitationStatus::notRespondedYet;
  // Checks the range before narrowing. With a 32-bit int, 4294967372 (2^32 + 76) would otherwise
  // shrink to 76 and read as accepted; here it stays notRespondedYet.
  if (std::in_range<int>(invitationStatus)) {
    v.invitationStatus = fromRaw<InvitationStatus>(static_cast<int>(invitationStatus)).value_or(v.invitationStatus);
  }
  if (invitation) v.invitation = invitation->toViewModel();
  v.creationDate = creationDate;
  v.modifiedDate = modifiedDate;
  v.createdBy = createdBy;
  v.modifiedBy = modifiedBy;
  v.isDeleted = isDeleted;
  return v;
}

MembershipDbModel MembershipViewModel::toDbModel(const PermissionDecoder& permissionDecoder) const {
  MembershipDbModel r;
  r.id = id;
  r.userId = userId;
  r.projectId = projectId;
  r.orgId = orgId;
  r.role = std::string(toRaw(role));
  // Writes the id of the resolved language, not the text once stored: "fr-FR" comes back as
  // "fr_FR", and an unrecognised id comes back as unknownLocaleId.
  for (const auto& language : languages) r.languages.push_back(language.localeId);
  // Only deviations from the role's table are stored, so the entries have meaning only together
  // with this role. If the role changes while the stored entries stay, they expand to different
  // rights.
  r.permissions = permissionDecoder.encode(permissions, role);
  r.invitationAnswerDate = invitationAnswerDate;
  r.invitationStatus = toRaw(invitationStatus);
  if (invitation) r.invitation = InvitationDbModel::fromViewModel(*invitation);
  r.creationDate = creationDate;
  r.modifiedDate = modifiedDate;
  r.createdBy = createdBy;
  r.modifiedBy = modifiedBy;
  r.isDeleted = isDeleted;
  return r;
}

MembershipDbModel MembershipViewModel::toDbModel() const { return toDbModel(defaultDecoder()); }

// A membership that is already deleted comes back unchanged, so the first deletion's modifiedBy is
// kept.
MembershipViewModel MembershipViewModel::markedDeleted(const std::string& byUserId) const {
  return markedDeletedCopy(*this, byUserId);
}

// Replaces the user and all three invitation fields together; an empty answerDate clears an
// earlier answer. Unlike withInvitationAnswer, it leaves modifiedDate and modifiedBy as they were.
MembershipViewModel MembershipViewModel::withInvitation(const std::string& newUserId,
                                                        const InvitationViewModel& newInvitation,
                                                        InvitationStatus status,
                                                        const std::optional<docdb::Timestamp>& answerDate) const {
  MembershipViewModel copy = *this;
  copy.userId = newUserId;
  copy.invitation = newInvitation;
  copy.invitationStatus = status;
  copy.invitationAnswerDate = answerDate;
  return copy;
}

MembershipViewModel MembershipViewModel::withInvitationAnswer(InvitationStatus status, const docdb::Timestamp& answerDate,
                                                              const std::string& answeredBy) const {
  MembershipViewModel copy = *this;
  copy.invitationStatus = status;
  copy.invitationAnswerDate = answerDate;
  // The moment of the answer is also the moment of the change, so both dates come from the one
  // argument.
  copy.modifiedDate = answerDate;
  copy.modifiedBy = answeredBy;
  return copy;
}

std::size_t MembershipViewModel::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, id);
  hashCombine(seed, userId);
  hashCombine(seed, projectId);
  hashCombine(seed, orgId);
  hashCombine(seed, std::string(toRaw(role)));
  // The length goes in ahead of the elements, so where one list ends and the next begins also
  // shapes the hash.
  hashMix(seed, languages.size());
  for (const auto& language : languages) hashCombine(seed, language.localeId);
  hashMix(seed, permissions.size());
  for (const auto& p : permissions) {
    hashCombine(seed, toRaw(p.entityType));
    // Verbs go in by list order, so {read, write} and {write, read} feed different sequences, just
    // as the two vectors compare unequal.
    for (auto verb : p.permissions) hashCombine(seed, toRaw(verb));
    hashCombine(seed, static_cast<int>(p.displayPurpose));
  }
  hashMix(seed, invitationAnswerDate ? 1 : 0);
  if (invitationAnswerDate) hashCombine(seed, *invitationAnswerDate);
  hashCombine(seed, toRaw(invitationStatus));
  hashCombine(seed, invitation);
  hashCombine(seed, creationDate);
  hashCombine(seed, modifiedDate);
  hashCombine(seed, createdBy);
  hashCombine(seed, modifiedBy);
  hashCombine(seed, isDeleted);
  return seed;
}

}  // namespace tavrine

namespace plist = platform::plist;
using tavrine::MembershipViewModel;
using tavrine::PermissionAwareEntity;

plist::Value plist::Coding<PermissionAwareEntity>::encode(const PermissionAwareEntity& p) {
  plist::KeyedEncoder e;
  e.encode("entity", static_cast<std::int64_t>(tavrine::toRaw(p.entityType)));
  std::vector<std::int64_t> verbs;
  for (auto verb : p.permissions) verbs.push_back(tavrine::toRaw(verb));
  e.encode("permissions", verbs);
  e.encode("displayPurpose", static_cast<std::int64_t>(p.displayPurpose));
  return std::move(e).finish();
}

// One unknown code throws, and the exception passes through the list being decoded, so a single
// bad entry fails the whole membership.
PermissionAwareEntity plist::Coding<PermissionAwareEntity>::decode(const plist::Value& value) {
  plist::KeyedDecoder d(value);
  PermissionAwareEntity p;
  const auto entity = d.decode<int>("entity");
  auto type = tavrine::fromRaw<tavrine::EntityType>(entity);
  if (!type) throw plist::DecodingError(plist::DecodingError::Kind::dataCorrupted, "unknown entity type " + std::to_string(entity));
  p.entityType = *type;
  for (int raw : d.decode<std::vector<int>>("permissions")) {
    auto verb = tavrine::fromRaw<tavrine::Permission>(raw);
    if (!verb) throw plist::DecodingError(plist::DecodingError::Kind::dataCorrupted, "unknown permission " + std::to_string(raw));
    p.permissions.push_back(*verb);
  }
  const auto purpose = d.decode<int>("displayPurpose");
  // The check must precede the cast: casting 3 would compile and give a purpose that matches no
  // enumerator.
  if (purpose < 0 || purpose > 2) throw plist::DecodingError(plist::DecodingError::Kind::dataCorrupted, "unknown display purpose");
  p.displayPurpose = static_cast<PermissionAwareEntity::DisplayPurpose>(purpose);
  return p;
}

plist::Value plist::Coding<MembershipViewModel>::encode(const MembershipViewModel& m) {
  KeyedEncoder e;
  e.encode("id", m.id);
  e.encode("userId", m.userId);
  e.encode("projectId", m.projectId);
  e.encode("orgId", m.orgId);
  e.encode("role", m.role);
  std::vector<std::string> languages;
  // Only the ids are kept; decode looks the languages up again.
  for (const auto& language : m.languages) languages.push_back(language.localeId);
  e.encode("languages", languages);
  // Writes the full expanded list with each entry's display purpose, not the deviations toDbModel
  // stores, so decoding needs no role table.
  e.encode("permissions", m.permissions);
  // An absent answer date or invitation leaves its key out, where toDictionary would write null;
  // decode reads both with decodeIfPresent.
  if (m.invitationAnswerDate) e.encode("invitationAnswerDate", tavrine::plistDate(*m.invitationAnswerDate));
  e.encode("invitationStatus", static_cast<std::int64_t>(tavrine::toRaw(m.invitationStatus)));
  e.encodeIfPresent("invitation", m.invitation);
  e.encode("creationDate", tavrine::plistDate(m.creationDate));
  e.encode("modifiedDate", tavrine::plistDate(m.modifiedDate));
  e.encode("createdBy", m.createdBy);
  e.encode("modifiedBy", m.modifiedBy);
  e.encode("isDeleted", m.isDeleted);
  return std::move(e).finish();
}

MembershipViewModel plist::Coding<MembershipViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  MembershipViewModel m;
  m.id = d.decode<std::string>("id");
  m.userId = d.decode<std::string>("userId");
  m.projectId = d.decode<std::string>("projectId");
  m.orgId = d.decode<std::string>("orgId");
  // Throws for an unknown role, while reading a stored map would fall back to viewer.
  m.role = d.decode<tavrine::TavrineRole>("role");
  // The signature leaves no way to pass a provider in, so the shared one is used. What an id
  // resolves to depends on the languages it knows.
  const auto& languages = tavrine::LanguageProviderImpl::shared();
  for (const auto& localeId : d.decode<std::vector<std::string>>("languages"))
    m.languages.push_back(languages.languageForStoredLocaleId(localeId));
  m.permissions = d.decode<std::vector<PermissionAwareEntity>>("permissions");
  if (auto answered = d.decodeIfPresent<Date>("invitationAnswerDate")) m.invitationAnswerDate = tavrine::timestampOf(*answered);
  const auto status = d.decode<int>("invitationStatus");
  auto parsed = tavrine::fromRaw<tavrine::InvitationStatus>(status);
  // A status outside the four codes is an error here, whereas toViewModel would take it as
  // notRespondedYet.
  if (!parsed) throw DecodingError(DecodingError::Kind::dataCorrupted, "unknown invitation status " + std::to_string(status));
  m.invitationStatus = *parsed;
  m.invitation = d.decodeIfPresent<tavrine::InvitationViewModel>("invitation");
  m.creationDate = tavrine::timestampOf(d.decode<Date>("creationDate"));
  m.modifiedDate = tavrine::timestampOf(d.decode<Date>("modifiedDate"));
  m.createdBy = d.decode<std::string>("createdBy");
  m.modifiedBy = d.decode<std::string>("modifiedBy");
  m.isDeleted = d.decode<bool>("isDeleted");
  return m;
}

namespace tavrine {

// Defining the special members here gives their code one home instead of a copy in each file that
// uses the type. The move operations are noexcept, which lets std::vector move elements when it
// grows instead of copying them.
MembershipViewModel::MembershipViewModel(const MembershipViewModel&) = default;
MembershipViewModel::MembershipViewModel(MembershipViewModel&&) noexcept = default;
MembershipViewModel& MembershipViewModel::operator=(const MembershipViewModel&) = default;
MembershipViewModel& MembershipViewModel::operator=(MembershipViewModel&&) noexcept = default;
MembershipViewModel::~MembershipViewModel() = default;
bool operator==(const MembershipViewModel&, const MembershipViewModel&) = default;

// Reduces each membership to organisation, project, raw role and locale ids. permissions and
// isDeleted are not read, so neither affects the table.
std::vector<access::Membership> rulesMembershipsOf(const std::vector<MembershipViewModel>& memberships) {
  std::vector<access::Membership> table;
  table.reserve(memberships.size());
  for (const auto& m : memberships) {
    access::Membership rule{m.orgId, m.projectId, std::string(toRaw(m.role)), {}};
    for (const auto& language : m.languages) rule.languages.push_back(language.localeId);
    table.push_back(std::move(rule));
  }
  // putInRulesOrder takes a second list of matching size, whose result is not needed here. After
  // the call, positions in the table need not match positions in memberships.
  std::vector<std::size_t> unused(table.size());
  access::putInRulesOrder(table, unused);
  return table;
}

}  // namespace tavrine

// Instantiates every member of this vector type here, once, for other files to link against. It
// needs the complete element type, with its copy and move operations.
template class std::vector<tavrine::MembershipViewModel>;
