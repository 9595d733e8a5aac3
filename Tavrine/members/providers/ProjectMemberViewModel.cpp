/*
 * Turns a membership and its user record into one flat member value and back again.
 * initFromMembership does the join, membership() takes the membership part out for writing, and
 * withMembership and markedDeleted return changed copies and leave the original alone. The hash
 * and the property list coding name their fields by hand, so a new field has to be added there as
 * well as in the join and, if it belongs to the membership, in membership(). Equality is defaulted
 * and picks up a new field by itself.
 */
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/shared/PersonName.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/data/TimestampCoding.h"
#include "Tavrine/projects/ProjectCoding.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/CodedPlist.h"
#include "platform/images/ImageCodec.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace docdb = platform::docdb;

// The caller must pair the records correctly: the user's id is not compared with
// membership.userId, and a wrong pair would give one person's name with another's role.
ProjectMemberViewModel ProjectMemberViewModel::initFromMembership(const UserViewModel& user,
                                                                  const MembershipViewModel& membership,
                                                                  const AvatarGenerator& avatarGenerator,
                                                                  const std::string& signedInUserId,
                                                                  const platform::images::ImageCodec& codec) {
  ProjectMemberViewModel m;
  m.id = membership.id;
  m.userId = membership.userId;
  m.projectId = membership.projectId;
  m.orgId = membership.orgId;
  m.isRegistered = !user.firebaseUserId.empty();
  // Name and contact data are copied from the user record, which is also kept whole in
  // associatedUser. displayName reads both, so they should describe the same user.
  m.firstName = user.firstName;
  m.lastName = user.lastName;
  m.email = user.email;
  m.phoneNumber = user.phoneNumber;
  m.isSignedInUser = membership.userId == signedInUserId;
  m.role = membership.role;
  m.languageAccess = membership.languages;
  m.permissions = membership.permissions;
  // The avatar depends on the user id alone: every membership of a user looks the same.
  const AvatarImage avatar = avatarGenerator.generateAvatar(membership.userId);
  platform::images::RgbaImage image;
  image.width = avatar.width;
  image.height = avatar.height;
  image.pixels = avatar.rgba;
  // With a zero width the codec is not called, and a failed encoding gives no value. In both cases
  // the avatar stays empty, and lite() then leaves it unset.
  if (auto png = image.width > 0 ? codec.encodePng(image) : std::nullopt) m.avatar = std::move(*png);
  m.invitationAnswerDate = membership.invitationAnswerDate;
  m.invitationStatus = membership.invitationStatus;
  m.invitation = membership.invitation;
  m.associatedUser = user;
  // Dates and authorship are the membership's, not the user's, because membership() hands them
  // back when the member is written.
  m.modifiedDate = membership.modifiedDate;
  m.creationDate = membership.creationDate;
  m.createdBy = membership.createdBy;
  m.modifiedBy = membership.modifiedBy;
  m.isDeleted = membership.isDeleted;
  return m;
}

// Fields not set here keep their in-class defaults. The clock is read twice, so the two dates can
// differ slightly; do not rely on their being equal.
ProjectMemberViewModel ProjectMemberViewModel::initEmpty() {
  ProjectMemberViewModel m;
  m.associatedUser = UserViewModel::initEmpty();
  m.creationDate = docdb::Timestamp::now();
  m.modifiedDate = docdb::Timestamp::now();
  return m;
}

// Builds a filled-in member with no records behind it, from fallback ids and localized texts. Its
// id is a translated text that varies with the language, so it must not be used as a document key.
ProjectMemberViewModel ProjectMemberViewModel::makeNotAvailable() {
  // Read once, so that the answer date, the invitation's dates and the member's own dates all
  // agree.
  const auto moment = docdb::Timestamp::now();
  const std::string notAvailable = platform::strings::localized("not_available");
  ProjectMemberViewModel m;
  m.id = notAvailable;
  m.userId = std::string(fallbackUserId);
  m.projectId = std::string(fallbackProjectId);
  m.orgId = std::string(fallbackOrgId);
  m.firstName = platform::strings::localized("ex_member");
  m.email = notAvailable;
  m.phoneNumber = notAvailable;
  m.invitationAnswerDate = moment;
  m.invitationStatus = InvitationStatus::accepted;
  InvitationViewModel invitation;
  invitation.firstName = invitation.lastName = invitation.email = invitation.phoneNumber = notAvailable;
  invitation.creationDate = invitation.modifiedDate = moment;
  invitation.createdBy = invitation.modifiedBy = std::string(fallbackUserId);
  m.invitation = invitation;
  m.associatedUser = UserViewModel::initEmpty();
  m.modifiedDate = m.creationDate = moment;
  m.createdBy = m.modifiedBy = std::string(fallbackUserId);
  return m;
}

// The anonymous check comes first, so a guest whose record says "G H" still shows the localized
// guest title. Member lists sort by this result.
std::string ProjectMemberViewModel::displayName() const {
  if (associatedUser.isAnonymous) return platform::strings::localized("title_guest_user");
  return personDisplayName(firstName, lastName);
}

MemberLiteViewModel ProjectMemberViewModel::lite() const {
  MemberLiteViewModel member;
  member.memberId = id;
  member.userId = userId;
  member.firstName = firstName;
  member.lastName = lastName;
  // Bytes that are empty or not recognisable as an image are not passed on; the lite avatar then
  // stays unset.
  if (!avatar.empty() && platform::images::sniffImageFormat(avatar) != platform::images::ImageFormat::unknown) {
    member.avatar = std::string(avatar.begin(), avatar.end());
  }
  member.isSignedInUser = isSignedInUser;
  // A former member is simply one whose membership is marked deleted.
  member.isExMember = isDeleted;
  return member;
}

// Reverses the join for the membership's fields, with languageAccess going back to languages.
// Name, contact data and avatar are left out, so changing them on a member does not reach the
// membership when it is saved.
MembershipViewModel ProjectMemberViewModel::membership() const {
  MembershipViewModel m;
  m.id = id;
  m.userId = userId;
  m.projectId = projectId;
  m.orgId = orgId;
  m.role = role;
  m.languages = languageAccess;
  m.permissions = permissions;
  m.invitationAnswerDate = invitationAnswerDate;
  m.invitationStatus = invitationStatus;
  m.invitation = invitation;
  m.creationDate = creationDate;
  m.modifiedDate = modifiedDate;
  m.createdBy = createdBy;
  m.modifiedBy = modifiedBy;
  m.isDeleted = isDeleted;
  return m;
}

// Takes over the role, access and invitation fields only. Ids, dates, authorship and the deletion
// flag stay this member's, even if the given membership has others: a translator given a
// developer's membership becomes a developer with the old modifiedDate.
ProjectMemberViewModel ProjectMemberViewModel::withMembership(const MembershipViewModel& m) const {
  ProjectMemberViewModel copy = *this;
  copy.role = m.role;
  copy.languageAccess = m.languages;
  copy.permissions = m.permissions;
  copy.invitationAnswerDate = m.invitationAnswerDate;
  copy.invitationStatus = m.invitationStatus;
  copy.invitation = m.invitation;
  return copy;
}

// Only makes the marked copy; nothing is stored until the caller passes it to a provider for
// removal.
ProjectMemberViewModel ProjectMemberViewModel::markedDeleted(const std::string& userId) const {
  return markedDeletedCopy(*this, userId);
}

}  // namespace tavrine

// Equal members must hash equally, while unequal ones may collide. That allows the shortcuts
// below, where only part of a value goes in.
std::size_t std::hash<tavrine::ProjectMemberViewModel>::operator()(const tavrine::ProjectMemberViewModel& m) const {
  using tavrine::hashCombine;
  std::size_t h = tavrine::hashOf(m.id, m.userId, m.projectId, m.orgId, m.isRegistered, m.firstName, m.lastName,
                                  m.email, m.phoneNumber, m.isSignedInUser, std::string(tavrine::toRaw(m.role)));
  hashCombine(h, m.languageAccess);
  // Only the number of permissions counts: two members with one different permission each add the
  // same here, and equality has to tell them apart.
  tavrine::hashMix(h, m.permissions.size());
  hashCombine(h, m.avatar.size());
  // Each avatar byte is mixed in, so the cost of hashing grows with the picture.
  for (auto byte : m.avatar) hashCombine(h, byte);
  // The 1 or 0 goes in first so that an unset date differs from one whose seconds are 0.
  tavrine::hashMix(h, m.invitationAnswerDate ? 1 : 0);
  if (m.invitationAnswerDate) hashCombine(h, m.invitationAnswerDate->seconds());
  hashCombine(h, static_cast<int>(m.invitationStatus));
  hashCombine(h, m.invitation);
  hashCombine(h, m.associatedUser);
  // Fractions of a second are left out: times of 20.1 and 20.9 seconds hash alike but compare
  // unequal.
  hashCombine(h, m.modifiedDate.seconds());
  hashCombine(h, m.creationDate.seconds());
  hashCombine(h, m.createdBy);
  hashCombine(h, m.modifiedBy);
  hashCombine(h, m.isDeleted);
  return h;
}

namespace plist = platform::plist;
using tavrine::ProjectMemberViewModel;

// The key names are the stored format and must match those in decode; renaming one makes values
// encoded earlier unreadable.
plist::Value plist::Coding<ProjectMemberViewModel>::encode(const ProjectMemberViewModel& m) {
  KeyedEncoder e;
  e.encode("id", m.id);
  e.encode("userId", m.userId);
  e.encode("projectId", m.projectId);
  e.encode("orgId", m.orgId);
  e.encode("isRegistered", m.isRegistered);
  e.encode("firstName", m.firstName);
  e.encode("lastName", m.lastName);
  e.encode("email", m.email);
  e.encode("phoneNumber", m.phoneNumber);
  e.encode("isSignedInUser", m.isSignedInUser);
  e.encode("role", m.role);
  e.encode("languageAccess", m.languageAccess);
  e.encode("permissions", m.permissions);
  e.encode("avatar", Bytes(m.avatar.begin(), m.avatar.end()));
  // Left out when unset, as is the invitation below; decode accepts the absence of these two keys
  // only.
  e.encodeIfPresent("invitationAnswerDate", m.invitationAnswerDate);
  e.encode("invitationStatus", static_cast<std::int64_t>(tavrine::toRaw(m.invitationStatus)));
  e.encodeIfPresent("invitation", m.invitation);
  e.encode("associatedUser", m.associatedUser);
  e.encode("modifiedDate", m.modifiedDate);
  e.encode("creationDate", m.creationDate);
  e.encode("createdBy", m.createdBy);
  e.encode("modifiedBy", m.modifiedBy);
  e.encode("isDeleted", m.isDeleted);
  return std::move(e).finish();
}

// A missing required key throws, so the caller gets either a complete member or none.
ProjectMemberViewModel plist::Coding<ProjectMemberViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  ProjectMemberViewModel m;
  m.id = d.decode<std::string>("id");
  m.userId = d.decode<std::string>("userId");
  m.projectId = d.decode<std::string>("projectId");
  m.orgId = d.decode<std::string>("orgId");
  m.isRegistered = d.decode<bool>("isRegistered");
  m.firstName = d.decode<std::string>("firstName");
  m.lastName = d.decode<std::string>("lastName");
  m.email = d.decode<std::string>("email");
  m.phoneNumber = d.decode<std::string>("phoneNumber");
  m.isSignedInUser = d.decode<bool>("isSignedInUser");
  m.role = d.decode<tavrine::TavrineRole>("role");
  m.languageAccess = d.decode<std::vector<tavrine::KnownLanguage>>("languageAccess");
  m.permissions = d.decode<std::vector<tavrine::PermissionAwareEntity>>("permissions");
  const auto avatar = d.decode<Bytes>("avatar");
  m.avatar.assign(avatar.begin(), avatar.end());
  m.invitationAnswerDate = d.decodeIfPresent<platform::docdb::Timestamp>("invitationAnswerDate");
  const auto status = d.decode<int>("invitationStatus");
  auto parsed = tavrine::fromRaw<tavrine::InvitationStatus>(status);
  // The raw number is checked before it becomes an enum value, so an unknown status fails as
  // corrupted data and never reaches code that switches over the known ones.
  if (!parsed) throw DecodingError(DecodingError::Kind::dataCorrupted, "unknown invitation status " + std::to_string(status));
  m.invitationStatus = *parsed;
  m.invitation = d.decodeIfPresent<tavrine::InvitationViewModel>("invitation");
  m.associatedUser = d.decode<tavrine::UserViewModel>("associatedUser");
  m.modifiedDate = d.decode<platform::docdb::Timestamp>("modifiedDate");
  m.creationDate = d.decode<platform::docdb::Timestamp>("creationDate");
  m.createdBy = d.decode<std::string>("createdBy");
  m.modifiedBy = d.decode<std::string>("modifiedBy");
  m.isDeleted = d.decode<bool>("isDeleted");
  return m;
}

namespace tavrine {

ProjectMemberViewModel::ProjectMemberViewModel(const ProjectMemberViewModel&) = default;
// Being noexcept matters for member lists: a growing std::vector moves its elements only if that
// cannot throw, and would otherwise copy avatars and user records.
ProjectMemberViewModel::ProjectMemberViewModel(ProjectMemberViewModel&&) noexcept = default;
ProjectMemberViewModel& ProjectMemberViewModel::operator=(const ProjectMemberViewModel&) = default;
ProjectMemberViewModel& ProjectMemberViewModel::operator=(ProjectMemberViewModel&&) noexcept = default;
ProjectMemberViewModel::~ProjectMemberViewModel() = default;
// Compares field by field, including the avatar bytes and the whole associatedUser. A change in
// the user record alone therefore makes two members, and lists holding them, unequal.
bool operator==(const ProjectMemberViewModel&, const ProjectMemberViewModel&) = default;

}  // namespace tavrine
