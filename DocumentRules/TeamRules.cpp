#include "DocumentRules/TeamRules.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <set>

#include "AccessRules/AccessRules.h"
#include "platform/docdb/Value.h"
#include "platform/identity/EmbeddedIdentityService.h"

namespace tavrine::access {

using platform::docdb::Array;
using platform::docdb::Value;

namespace {

namespace role {
constexpr std::string_view owner = roleId(Role::owner);
}  // namespace role

// The entity type of a project's records, by sub-collection. A record the
// table names no type for gets what the roles grant any unlisted type
// (owners, developers and super users).
constexpr int kUnlistedRecord = 0;
// A human-translation order's entity type; the table names no rule for it.
constexpr int kOrderRecord = 20;
int entityOf(const std::string& subCollection) {
  static const std::map<std::string, int> kTypes = {
      {"translationKeys", entity::translationKey}, {"tags", entity::tag},
      {"tasks", entity::task},                     {"status", entity::translationStatus},
      {"exportTemplates", entity::exportTemplate}, {"mentions", entity::message},
  };
  auto it = kTypes.find(subCollection);
  return it == kTypes.end() ? kUnlistedRecord : it->second;
}

// Locale ids as memberships read them ("de-CH" is "de_CH").
std::string localeId(std::string id) {
  std::replace(id.begin(), id.end(), '-', '_');
  return id;
}
// The language of a key's value, from the value's id ("de|~|one": the
// language, its plural form and variant).
std::string valueLanguage(const std::string& valueId) { return localeId(valueId.substr(0, valueId.find("|~|"))); }

constexpr int64_t kPending = 42, kAccepted = 76, kDeclined = 80;

std::string text(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::String ? it->second.stringValue() : std::string();
}
bool flag(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Boolean && it->second.booleanValue();
}
int64_t integer(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Integer ? it->second.integerValue() : 0;
}
const Value* field(const Map& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

// Whether the field is the same in both (or in neither).
bool sameField(const Map& a, const Map& b, const char* key) {
  const Value* x = field(a, key);
  const Value* y = field(b, key);
  return x && y ? *x == *y : x == y;
}

// Whether the two versions differ only in these fields.
bool differOnlyIn(const Map& a, const Map& b, const std::set<std::string>& fields) {
  std::set<std::string> keys;
  for (const auto& [k, v] : a) keys.insert(k);
  for (const auto& [k, v] : b) keys.insert(k);
  for (const auto& k : keys) {
    if (fields.count(k)) continue;
    const Value* x = field(a, k.c_str());
    const Value* y = field(b, k.c_str());
    if (!x || !y || !(*x == *y)) return false;
  }
  return true;
}

const char* const kSignIn = "sign in first";

// Addresses compare lower-cased; numbers by their digits (records keep them
// as "+44|~|7911123456", the identity service as "+447911123456").
using platform::identity::foldedEmail;
std::string digits(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (ch >= '0' && ch <= '9') out += ch;
  return out;
}

// The caller as the database knows them: the user records their account
// owns and their memberships. A record counts only where it lies under its
// own id, so a record naming someone else's id gives nothing.
struct Who {
  const Caller& caller;
  const DocumentLookup& db;
  std::vector<std::string> userIds;
  // The accepted memberships: an invitation reaches nothing until its invitee accepts it.
  std::vector<Map> memberships;
  std::vector<Membership> table;  // the same, as the permission table reads them
  // The invitations waiting for the caller's answer: they let it read what it is invited to.
  std::vector<Map> invitations;
  bool staff = false;
  // Whether the caller may read below each project, once a project: a
  // delivery checks one caller's reads of many documents of one project.
  mutable std::map<std::string, std::string> projectReads;
  // What the caller may write in each project, by record type and language:
  // a batch of keys asks once for all of them.
  mutable std::map<std::string, std::string> projectWrites;

  Who(const Caller& c, const DocumentLookup& d) : caller(c), db(d) {
    for (const auto& u : db.where("users", "firebaseUserId", caller.uid)) {
      std::string id = text(u, "id");
      if (id.empty() || id.find('/') != std::string::npos) continue;
      auto own = db.get(ResourcePath::parse("users/" + id));
      if (!own || text(*own, "firebaseUserId") != caller.uid || text(*own, "id") != id) continue;
      if (std::find(userIds.begin(), userIds.end(), id) != userIds.end()) continue;
      userIds.push_back(id);
      staff = staff || flag(*own, "isKelm");
      for (auto& m : db.where("membership", "userId", id)) {
        if (flag(m, "isDeleted")) continue;
        const int64_t status = integer(m, "invitationStatus");
        if (status == kAccepted)
          memberships.push_back(std::move(m));
        else if (status == kPending)
          invitations.push_back(std::move(m));
      }
    }
    for (const auto& m : memberships) {
      Membership t{text(m, "orgId"), text(m, "projectId"), text(m, "role"), {}};
      if (const Value* langs = field(m, "languages"); langs && langs->type() == Value::Type::Array)
        for (const auto& l : langs->arrayValue())
          if (l.type() == Value::Type::String) t.languages.push_back(localeId(l.stringValue()));
      table.push_back(std::move(t));
    }
    putInRulesOrder(table, memberships);
  }
  bool isUser(const std::string& userId) const {
    if (userId.empty()) return false;
    if (userId == caller.uid) return true;
    return std::find(userIds.begin(), userIds.end(), userId) != userIds.end();
  }
  // An invitation by address or number is the caller's when the account
  // proves it: a verified address, or the number it signs in with.
  bool invited(const Value* invitation) const {
    if (!invitation || invitation->type() != Value::Type::Map) return false;
    const Map& inv = invitation->mapValue();
    std::string email = foldedEmail(text(inv, "email")), phone = digits(text(inv, "phoneNumber"));
    if (!email.empty() && caller.emailVerified && email == foldedEmail(caller.email)) return true;
    return !phone.empty() && phone == digits(caller.phone);
  }
  // Whether the caller may invite people somewhere: one who sets the members
  // of an organisation or a project.
  bool administersAny() const {
    return std::any_of(table.begin(), table.end(),
                       [&](const Membership& m) { return administers(table, m.orgId, m.projectId); });
  }
  // The organisation-wide membership, else the project's.
  const Map* membership(const std::string& orgId, const std::string& projectId) const {
    const Map* found = nullptr;
    for (const auto& m : memberships) {
      if (text(m, "orgId") != orgId) continue;
      if (text(m, "projectId").empty()) return &m;
      if (!projectId.empty() && text(m, "projectId") == projectId && !found) found = &m;
    }
    return found;
  }
  bool inOrg(const std::string& orgId) const {
    for (const auto& m : memberships)
      if (text(m, "orgId") == orgId) return true;
    return false;
  }
  // What an invitation waiting for the caller's answer shows: its
  // organisation, its project and who invited them.
  bool invitedTo(const std::string& orgId, const std::string& projectId) const {
    for (const auto& m : invitations)
      if (text(m, "orgId") == orgId && (projectId.empty() || text(m, "projectId") == projectId)) return true;
    return false;
  }
  bool invitedBy(const std::string& userId) const {
    if (userId.empty()) return false;
    for (const auto& m : invitations) {
      const Value* inv = field(m, "invitation");
      if (text(m, "createdBy") == userId ||
          (inv && inv->type() == Value::Type::Map && text(inv->mapValue(), "createdBy") == userId))
        return true;
    }
    return false;
  }
};

// The organisation of a project, from its record.
std::string projectOrg(const DocumentLookup& db, const std::string& projectId) {
  auto p = db.get(ResourcePath::parse("projects/" + projectId));
  return p ? text(*p, "organizationId") : std::string();
}

// A project marked deleted keeps its keys and records as they were.
const char* const kProjectDeleted = "the project is deleted: its keys and records take no writes";
bool projectDeleted(const DocumentLookup& db, const std::string& projectId) {
  if (projectId.empty() || projectId.find('/') != std::string::npos) return false;
  auto p = db.get(ResourcePath::parse("projects/" + projectId));
  return p && flag(*p, "isDeleted");
}

// Reading: any member of the project (or of its organisation). Writing: what
// the permission table grants the member's role for the record's type.
std::string projectAccessOf(const Who& who, const std::string& orgId, const std::string& projectId, bool write,
                            int entityType, const std::string& languageId) {
  if (orgId.empty()) return "the project " + projectId + " has no organisation";
  if (!who.membership(orgId, projectId)) return "not a member of the project " + projectId;
  if (write && !canInProject(who.table, Verb::write, entityType,
                                     languageId.empty() ? kUnknownLanguage : languageId, projectId, orgId))
    return "the member's role may not change this in the project " + projectId;
  return {};
}
std::string projectAccess(const Who& who, const std::string& orgId, const std::string& projectId, bool write,
                          int entityType = kUnlistedRecord, const std::string& languageId = {}) {
  if (!write) return projectAccessOf(who, orgId, projectId, false, entityType, languageId);
  std::string asked;
  asked.reserve(orgId.size() + projectId.size() + languageId.size() + 8);
  asked.append(orgId).append(1, '\0').append(projectId).append(1, '\0').append(std::to_string(entityType));
  asked.append(1, '\0').append(languageId);
  auto it = who.projectWrites.find(asked);
  if (it == who.projectWrites.end())
    it = who.projectWrites.emplace(std::move(asked), projectAccessOf(who, orgId, projectId, true, entityType, languageId))
             .first;
  return it->second;
}

// A project's kind: its keys are texts, or files ("localizableContent") in
// each language.
constexpr int64_t kDocumentsProject = 20;

// Whether `after` gives a key a text that `before` did not hold: a base
// phrase, or a value with a phrase, beside a file or not (the program never
// writes one beside a file).
bool addsTextValue(const std::optional<Map>& before, const std::optional<Map>& after) {
  if (!after) return false;
  if (const std::string base = text(*after, "basePhrase"); !base.empty() && (!before || text(*before, "basePhrase") != base))
    return true;
  const Value* now = field(*after, "translations");
  if (!now || now->type() != Value::Type::Map) return false;
  const Value* was = before ? field(*before, "translations") : nullptr;
  for (const auto& [id, value] : now->mapValue()) {
    if (value.type() != Value::Type::Map) continue;
    const Map& v = value.mapValue();
    if (text(v, "phrase").empty()) continue;
    const Value* old = was && was->type() == Value::Type::Map ? field(was->mapValue(), id.c_str()) : nullptr;
    if (!old || !(*old == value)) return true;
  }
  return false;
}

// A record below a project: a key whose translations alone change is a
// change of the values of those languages. A key made or removed in a
// project of texts is judged by the project and the role alone, never by
// what it holds: TeamRules::writeKinds counts on it.
std::string projectRecordWrite(const Who& who, const std::string& orgId, bool documents, const ResourcePath& path,
                               const std::optional<Map>& before, const std::optional<Map>& after) {
  const auto& seg = path.segments();
  const std::string& projectId = seg[1];
  if (documents && seg.size() == 4 && seg[2] == "translationKeys" && addsTextValue(before, after))
    return "a project of documents takes no text keys";
  // A key's discussion is messages, whoever may read the key writes there.
  if (seg.size() == 6 && seg[2] == "translationKeys" && seg[4] == "messages") {
    // A new message is its author's.
    if (!before && after && !who.isUser(text(*after, "createdBy"))) return "a message is written by its author";
    return projectAccess(who, orgId, projectId, true, entity::message);
  }
  int type = entityOf(seg[2]);
  // The key's own id and its project's, when written as its path names them,
  // change nothing (the editor writes them, an import leaves them out).
  const auto valueFieldsOf = [&] {
    std::set<std::string> valueFields = {"translations", "modifiedDate", "modifiedBy"};
    if (seg.size() == 4) {
      if (text(*after, "id") == seg[3]) valueFields.insert("id");
      if (text(*after, "projectId") == projectId) valueFields.insert("projectId");
    }
    return valueFields;
  };
  if (type == entity::translationKey && before && after && differOnlyIn(*before, *after, valueFieldsOf())) {
    const Value* was = field(*before, "translations");
    const Value* now = field(*after, "translations");
    std::set<std::string> languages;
    for (const Value* v : {was, now})
      if (v && v->type() == Value::Type::Map)
        for (const auto& [lang, value] : v->mapValue()) languages.insert(lang);
    bool changed = false;
    std::string anyWritable = "the member's role may not change this key in the project " + projectId;
    for (const auto& lang : languages) {
      auto in = [&](const Value* v) -> const Value* {
        if (!v || v->type() != Value::Type::Map) return nullptr;
        return field(v->mapValue(), lang.c_str());
      };
      const Value* a = in(was);
      const Value* b = in(now);
      std::string why = projectAccess(who, orgId, projectId, true, entity::translationValue, valueLanguage(lang));
      if (why.empty()) anyWritable.clear();
      if ((a && b && *a == *b) || (!a && !b)) continue;
      changed = true;
      if (!why.empty()) return why;
    }
    // Nothing but the modification stamps: still only a member who may
    // change a value of the key (or the key itself).
    if (!changed && !anyWritable.empty()) return projectAccess(who, orgId, projectId, true, type);
    return {};
  }
  return projectAccess(who, orgId, projectId, true, type);
}

std::string orgAccess(const Who& who, const std::string& orgId) {
  if (orgId.empty() || !who.inOrg(orgId)) return "not a member of the organisation " + orgId;
  return {};
}

// Records of a project or an organisation, by the ids they carry.
// Reading below a project whose organisation its record names.
const std::string& projectRead(const Who& who, const std::string& projectId) {
  auto it = who.projectReads.find(projectId);
  if (it == who.projectReads.end())
    it = who.projectReads.emplace(projectId, projectAccess(who, projectOrg(who.db, projectId), projectId, false)).first;
  return it->second;
}

std::string recordAccess(const Who& who, const Map& doc, bool write) {
  std::string projectId = text(doc, "projectId"), orgId = text(doc, "orgId");
  if (!write && orgId.empty() && !projectId.empty()) return projectRead(who, projectId);
  if (!projectId.empty()) {
    std::string org = orgId.empty() ? projectOrg(who.db, projectId) : orgId;
    return projectAccess(who, org, projectId, write);
  }
  if (!orgId.empty()) return orgAccess(who, orgId);
  return {};
}

// The organisation's own record: changed by those who run it (its owners
// and super users), made once by its maker, never removed, its maker kept.
std::string organisationWrite(const Who& who, const std::string& orgId, const std::optional<Map>& before,
                              const std::optional<Map>& after) {
  if (!after) return "an organisation is marked deleted, never removed";
  if (!before) {
    if (!who.isUser(text(*after, "createdBy"))) return "a new organisation's record names its maker";
    // One whose record is gone is known by its memberships and projects.
    if (!who.db.where("membership", "orgId", orgId).empty() || !who.db.where("projects", "organizationId", orgId).empty())
      return "the organisation " + orgId + " exists; its record is not made anew";
    return {};
  }
  if (text(*before, "createdBy") != text(*after, "createdBy")) return "an organisation's maker never changes";
  if (!administers(who.table, orgId, {}))
    return "only the owners and super users of the organisation " + orgId + " change its record";
  return {};
}

MembershipState membershipState(const Map& m) {
  return {text(m, "orgId"), text(m, "projectId"), text(m, "role"), flag(m, "isDeleted"),
          integer(m, "invitationStatus") == kAccepted};
}

bool live(const std::optional<Map>& m) { return m && !flag(*m, "isDeleted"); }

// The other memberships of the organisation, as the batch leaves them (a
// query answers as before it).
std::vector<Map> otherMembershipsOf(const DocumentLookup& db, const std::string& orgId, const std::string& id) {
  std::vector<Map> out;
  for (auto& m : db.where("membership", "orgId", orgId)) {
    const std::string other = text(m, "id");
    if (other == id) continue;
    if (other.empty() || other.find('/') != std::string::npos) {
      out.push_back(std::move(m));
    } else if (auto now = db.get(ResourcePath::parse("membership/" + other))) {
      out.push_back(std::move(*now));
    }
  }
  return out;
}

// What a membership set by those who administer its scope must keep: the
// account it was made for; an accepted place only for an account that is
// already a member of the organisation (anyone else is invited); one
// membership of the whole organisation per account; someone who runs the
// organisation; a translator's languages among the project's.
std::string keptByMembership(const Who& who, const std::string& id, const std::optional<Map>& before,
                             const std::optional<Map>& after) {
  const Map& now = after ? *after : *before;
  const std::string orgId = text(now, "orgId"), projectId = text(now, "projectId"), account = text(now, "userId");
  const bool made = live(after) && !live(before);
  if (live(after) && integer(*after, "invitationStatus") == kAccepted &&
      !(live(before) && integer(*before, "invitationStatus") == kAccepted) && !who.isUser(account)) {
    bool member = false;
    for (const auto& m : account.empty() ? std::vector<Map>{} : who.db.where("membership", "userId", account))
      member = member || (text(m, "orgId") == orgId && text(m, "id") != id && !flag(m, "isDeleted") &&
                          integer(m, "invitationStatus") == kAccepted);
    if (!member) return "a membership made for another account waits for its answer, unless that account is already a member of the organisation";
  }
  if (made && !who.isUser(account) && integer(*after, "invitationStatus") != kPending &&
      integer(*after, "invitationStatus") != kAccepted)
    return "a membership made for another account waits for its answer";
  if (made && projectId.empty())
    for (const auto& m : account.empty() ? std::vector<Map>{} : who.db.where("membership", "userId", account))
      if (text(m, "orgId") == orgId && text(m, "projectId").empty() && text(m, "id") != id && !flag(m, "isDeleted") &&
          integer(m, "invitationStatus") != kDeclined)
        return "an account holds one membership of the whole organisation";
  if (before && runsOrganisation(membershipState(*before))) {
    bool othersRun = false;
    for (const auto& m : otherMembershipsOf(who.db, orgId, id)) othersRun = othersRun || runsOrganisation(membershipState(m));
    const auto state = [](const std::optional<Map>& m) {
      return m ? std::optional<MembershipState>(membershipState(*m)) : std::nullopt;
    };
    if (std::string why = lastOwnerRefusal(othersRun, state(before), state(after)); !why.empty()) return why;
  }
  // A translator works in the project's languages.
  if (live(after) && !projectId.empty() && roleFromId(text(*after, "role")) == Role::translator) {
    const Value* langs = field(*after, "languages");
    const bool changed = made || text(*before, "role") != text(*after, "role") || !sameField(*before, *after, "languages");
    if (changed && langs && langs->type() == Value::Type::Array && !langs->arrayValue().empty()) {
      std::set<std::string> projectLanguages{std::string(kAllLanguages)};
      if (auto project = who.db.get(ResourcePath::parse("projects/" + projectId))) {
        if (std::string base = text(*project, "baseLanguage"); !base.empty()) projectLanguages.insert(localeId(base));
        if (const Value* more = field(*project, "additionalLanguages"); more && more->type() == Value::Type::Array)
          for (const auto& l : more->arrayValue())
            if (l.type() == Value::Type::String) projectLanguages.insert(localeId(l.stringValue()));
      }
      for (const auto& l : langs->arrayValue())
        if (l.type() != Value::Type::String || !projectLanguages.count(localeId(l.stringValue())))
          return "a translator's languages are the project's";
    }
  }
  return {};
}

std::string membershipWrite(const Who& who, const std::string& id, const std::optional<Map>& before,
                            const std::optional<Map>& after) {
  const Map& now = after ? *after : *before;
  std::string orgId = text(now, "orgId"), projectId = text(now, "projectId");
  if (before && after && (text(*before, "orgId") != orgId || text(*before, "projectId") != projectId))
    return "a membership stays in its organisation and project";
  // A membership stays its account's: only its invitee links an invitation
  // addressed to them to their own record.
  if (before && after && text(*before, "userId") != text(*after, "userId") &&
      !((who.isUser(text(*before, "userId")) || who.invited(field(*before, "invitation"))) &&
        who.isUser(text(*after, "userId"))))
    return "a membership's account never changes";
  // Those who set the members of the scope, by the shared rules of who gives which role.
  if (administers(who.table, orgId, projectId)) {
    const bool own = who.isUser(text(before ? *before : now, "userId")) || who.isUser(text(now, "userId"));
    const auto state = [](const std::optional<Map>& m) {
      return m ? std::optional<MembershipState>(membershipState(*m)) : std::nullopt;
    };
    if (std::string why = membershipWriteRefusal(who.table, own, state(before), state(after)); !why.empty()) return why;
    return keptByMembership(who, id, before, after);
  }
  // The invitee answers: the status and the answer date, nothing else; an
  // invitation by address is linked to the invitee's user record on the way.
  if (before && after) {
    // The answer stays the answerer's: an accepted place is never handed to another account.
    bool invitee = (who.isUser(text(*before, "userId")) || who.invited(field(*before, "invitation"))) &&
                   who.isUser(text(*after, "userId"));
    int64_t status = integer(*after, "invitationStatus");
    if (invitee && (status == kAccepted || status == kDeclined) &&
        differOnlyIn(*before, *after, {"invitationStatus", "invitationAnswerDate", "modifiedDate", "modifiedBy", "userId"}))
      return {};
    // An invitation the inviter addressed to a record of their own making (the
    // invitee's account was not theirs to see) is linked to the account that
    // proves the address, still waiting for its answer.
    if (who.invited(field(*before, "invitation")) && who.isUser(text(*after, "userId")) &&
        integer(*before, "invitationStatus") == kPending && status == kPending &&
        differOnlyIn(*before, *after, {"userId", "modifiedDate", "modifiedBy"}))
      return {};
    if (invitee) return "an invitee only answers the invitation";
    return "only the invitee answers an invitation, and only owners and admins change memberships";
  }
  // The first membership of a new organisation: its maker, as owner.
  if (!before && after && who.isUser(text(*after, "userId")) && text(*after, "role") == role::owner &&
      projectId.empty()) {
    auto org = who.db.get(ResourcePath::parse("organizations/" + orgId));
    bool first = who.db.where("membership", "orgId", orgId).empty();
    if (org && who.isUser(text(*org, "createdBy")) && first) return {};
  }
  return "only the owners and admins of the organisation create or change memberships";
}

// Support threads and their messages: the user who opened the thread, and
// the service's staff.
std::string threadAccess(const Who& who, const std::vector<std::string>& seg, const std::optional<Map>& before,
                         const std::optional<Map>& after) {
  if (who.staff) return {};
  const char* const kNotYours = "a support thread is read and written by the user who opened it";
  if (seg.size() == 2) {
    for (const auto* v : {&before, &after})
      if (*v && !who.isUser(text(**v, "createdBy"))) return kNotYours;
    return {};
  }
  auto thread = who.db.get(ResourcePath::parse("threads/" + seg[1]));
  if (!thread || !who.isUser(text(*thread, "createdBy"))) return kNotYours;
  return {};
}

// A user record: its own account, and the members of an organisation it
// shares with the caller.
// Whether the account proves the address or number of a record: a verified
// address, or the number it signs in with.
bool provesContactOf(const Caller& caller, const Map& record) {
  std::string email = foldedEmail(text(record, "email")), phone = digits(text(record, "phoneNumber"));
  if (!email.empty() && caller.emailVerified && email == foldedEmail(caller.email)) return true;
  return !phone.empty() && phone == digits(caller.phone);
}

// The record an inviter wrote for a person without an account yet.
bool isPlaceholder(const Map& record) { return text(record, "firebaseUserId").empty() && !flag(record, "isDeleted"); }

std::string userRead(const Who& who, const std::string& userId, const Map& doc) {
  if (!text(doc, "firebaseUserId").empty() && text(doc, "firebaseUserId") == who.caller.uid) return {};
  // The invited person finds the record made for them, to take it over.
  if (isPlaceholder(doc) && provesContactOf(who.caller, doc)) return {};
  if (who.isUser(userId) || who.invitedBy(userId)) return {};
  for (const auto& m : who.db.where("membership", "userId", userId))
    if (!flag(m, "isDeleted") && who.inOrg(text(m, "orgId"))) return {};
  return "the user shares no organisation with the caller";
}

// A user's files ("users/<user record or account id>/..."): the user's, and
// those of the members of an organisation the user belongs to.
std::string userFilesRead(const Who& who, const std::string& owner) {
  std::vector<std::string> ids{owner};
  for (const auto& u : who.db.where("users", "firebaseUserId", owner)) {
    std::string id = text(u, "id");
    auto own = id.empty() || id.find('/') != std::string::npos ? std::nullopt : who.db.get(ResourcePath::parse("users/" + id));
    if (own && text(*own, "firebaseUserId") == owner) ids.push_back(id);
  }
  for (const auto& id : ids)
    for (const auto& m : who.db.where("membership", "userId", id))
      if (!flag(m, "isDeleted") && integer(m, "invitationStatus") != kDeclined && who.inOrg(text(m, "orgId"))) return {};
  return "the user shares no organisation with the caller";
}

// An installation's registration for mention notices, and the notices
// waiting under it: its account's alone.
bool ownRegistration(const Caller& caller, const std::vector<std::string>& seg, const DocumentLookup& db) {
  auto registration = db.get(ResourcePath::parse("messaging/" + seg[1]));
  return registration && text(*registration, "uid") == caller.uid;
}

}  // namespace

// An assignee marking their own open jobs of a task complete: the task
// differs only in those jobs' completion dates and in who changed it when.
bool completesOwnJobs(const Who& who, const Map& before, const Map& after) {
  if (!differOnlyIn(before, after, {"jobs", "modifiedDate", "modifiedBy"})) return false;
  if (!who.isUser(text(after, "modifiedBy"))) return false;
  const Value* was = field(before, "jobs");
  const Value* now = field(after, "jobs");
  if (!was || !now || was->type() != Value::Type::Map || now->type() != Value::Type::Map) return false;
  const Map& oldJobs = was->mapValue();
  const Map& newJobs = now->mapValue();
  if (oldJobs.size() != newJobs.size()) return false;
  bool completed = false;
  for (const auto& [id, job] : newJobs) {
    auto old = oldJobs.find(id);
    if (old == oldJobs.end()) return false;
    if (old->second == job) continue;
    if (job.type() != Value::Type::Map || old->second.type() != Value::Type::Map) return false;
    const Map& a = old->second.mapValue();
    const Map& b = job.mapValue();
    if (!differOnlyIn(a, b, {"completionDate"})) return false;
    if (const Value* done = field(a, "completionDate"); done && done->type() != Value::Type::Null) return false;
    if (const Value* done = field(b, "completionDate"); !done || done->type() != Value::Type::Timestamp) return false;
    if (!who.isUser(text(b, "assigneeId"))) return false;
    completed = true;
  }
  return completed;
}

namespace {
// A read by the caller `who` names, of a document other than "version".
std::string readAs(const Who& who, const ResourcePath& path, const Map& doc) {
  const Caller& caller = who.caller;
  const DocumentLookup& db = who.db;
  const auto& seg = path.segments();
  const std::string& top = seg[0];
  if (top == "users") return seg.size() == 2 ? userRead(who, seg[1], doc) : "not a user record";
  if (top == "notificationTokens") return who.isUser(seg[1]) ? std::string() : "not the caller's notification tokens";
  if (top == "threads") return threadAccess(who, seg, doc, std::nullopt);
  if (top == "messaging")
    return ownRegistration(caller, seg, db) ? std::string() : "not the caller's installation";
  if (top == "tasks") {
    std::string projectId = text(doc, "projectId");
    if (projectId.empty()) return "not a member of the task's project";
    std::string org = text(doc, "orgId");
    return projectAccess(who, org.empty() ? projectOrg(db, projectId) : org, projectId, false);
  }
  if (top == "membership") {
    if (who.isUser(text(doc, "userId")) || who.inOrg(text(doc, "orgId")) || who.invited(field(doc, "invitation")))
      return {};
    return "not a member of the organisation " + text(doc, "orgId");
  }
  if (top == "organizations") {
    if (seg.size() == 2 && (who.isUser(text(doc, "createdBy")) || who.invitedTo(seg[1], {}))) return {};
    return orgAccess(who, seg[1]);
  }
  if (top == "projects") {
    if (seg.size() == 2 && who.invitedTo(text(doc, "organizationId"), seg[1])) return {};
    return seg.size() == 2 ? projectAccess(who, text(doc, "organizationId"), seg[1], false) : projectRead(who, seg[1]);
  }
  return recordAccess(who, doc, false);
}
}  // namespace

std::string TeamRules::checkRead(const Caller& caller, const ResourcePath& path, const Map& doc,
                                 const DocumentLookup& db) const {
  if (caller.service) return {};
  if (!caller.signedIn()) return kSignIn;
  if (path.segments()[0] == "version") return {};
  return readAs(Who(caller, db), path, doc);
}

DocumentRules::ReadCheck TeamRules::readChecks(const Caller& caller, const DocumentLookup& db) const {
  if (caller.service || !caller.signedIn()) return DocumentRules::readChecks(caller, db);
  // Who the caller is, looked up once for all the documents.
  auto who = std::make_shared<const Who>(caller, db);
  return [who](const ResourcePath& path, const Map& doc) {
    return path.segments()[0] == "version" ? std::string() : readAs(*who, path, doc);
  };
}

namespace {

bool isAuthorField(const std::string& name) { return name == "createdBy" || name == "modifiedBy"; }

// Whether the write changed `after` from `before` in more than its author fields.
bool changedApartFromAuthors(const Map& after, const Map& before) {
  auto a = after.begin(), b = before.begin();
  while (a != after.end() || b != before.end()) {
    if (a != after.end() && isAuthorField(a->first)) {
      ++a;
      continue;
    }
    if (b != before.end() && isAuthorField(b->first)) {
      ++b;
      continue;
    }
    if (a == after.end() || b == before.end() || a->first != b->first || !(a->second == b->second)) return true;
    ++a;
    ++b;
  }
  return false;
}

// Sets to `stamp` each author field of `after` that names someone other than
// the caller, unless it stays as `before` has it: a maker always, who changed
// it only where nothing else of its map changed. True when one changed.
// `isCaller` is asked only of the names left.
bool restamp(Map& after, const Map* before, const std::function<bool(const std::string&)>& isCaller,
             const std::string& stamp, int depth = 0) {
  if (depth > 64) return false;
  const bool touched = !before || changedApartFromAuthors(after, *before);
  bool changed = false;
  for (auto& [name, v] : after) {
    const Value* was = nullptr;
    if (before)
      if (auto it = before->find(name); it != before->end()) was = &it->second;
    if (isAuthorField(name) && v.type() == Value::Type::String) {
      const bool asItWas = was && *was == v && (name == "createdBy" || !touched);
      if (v.stringValue() != stamp && !asItWas && !isCaller(v.stringValue())) {
        v = Value(stamp);
        changed = true;
      }
    } else if (v.type() == Value::Type::Map) {
      Map inner = v.mapValue();
      if (restamp(inner, was && was->type() == Value::Type::Map ? &was->mapValue() : nullptr, isCaller, stamp,
                  depth + 1)) {
        v = Value(std::move(inner));
        changed = true;
      }
    } else if (v.type() == Value::Type::Array) {
      // Elements are matched by their place.
      const Array* old = was && was->type() == Value::Type::Array ? &was->arrayValue() : nullptr;
      Array elements = v.arrayValue();
      bool any = false;
      for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].type() != Value::Type::Map) continue;
        const Map* oldElement =
            old && i < old->size() && (*old)[i].type() == Value::Type::Map ? &(*old)[i].mapValue() : nullptr;
        Map inner = elements[i].mapValue();
        if (restamp(inner, oldElement, isCaller, stamp, depth + 1)) {
          elements[i] = Value(std::move(inner));
          any = true;
        }
      }
      if (any) {
        v = Value(std::move(elements));
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

bool TeamRules::stampAuthors(const Caller& caller, const ResourcePath&, const std::optional<Map>& before, Map& after,
                             const DocumentLookup& db) const {
  if (caller.service || !caller.signedIn()) return false;
  // Who the caller is, looked up only once a name needs it (most writes name no one, or the caller).
  std::optional<Who> who;
  std::string stamp;
  bool unknown = false;
  auto isCaller = [&](const std::string& id) {
    if (!who) {
      who.emplace(caller, db);
      if (!who->userIds.empty()) stamp = who->userIds.front();
    }
    if (stamp.empty()) unknown = true;
    return who->isUser(id);
  };
  // First a dry run that only asks, so the stamp is known before anything is set.
  Map copy = after;
  if (!restamp(copy, before ? &*before : nullptr, isCaller, std::string(1, '\0'))) return false;
  // No record to name the caller by: the rules judge the write as it is.
  if (unknown || stamp.empty()) return false;
  return restamp(after, before ? &*before : nullptr, isCaller, stamp);
}

namespace {

// Who the caller is, made on first need: once a write, or once a batch.
using WhoOf = std::function<const Who&()>;

std::string writeAs(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before,
                    const std::optional<Map>& after, const DocumentLookup& db, const WhoOf& whoOf);

}  // namespace

std::string TeamRules::checkWrite(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before,
                                  const std::optional<Map>& after, const DocumentLookup& db) const {
  std::optional<Who> who;
  return writeAs(caller, path, before, after, db, [&]() -> const Who& {
    if (!who) who.emplace(caller, db);
    return *who;
  });
}

DocumentRules::WriteCheck TeamRules::writeChecks(const Caller& caller, const DocumentLookup& db) const {
  if (caller.service || !caller.signedIn()) return DocumentRules::writeChecks(caller, db);
  // Who the caller is holds for the whole batch: its look-ups answer alike for every write.
  auto who = std::make_shared<std::optional<Who>>();
  return [&caller, &db, who](const ResourcePath& path, const std::optional<Map>& before,
                             const std::optional<Map>& after) {
    return writeAs(caller, path, before, after, db, [&]() -> const Who& {
      if (!*who) who->emplace(caller, db);
      return **who;
    });
  };
}

DocumentRules::WriteKind TeamRules::writeKinds(const Caller& caller, const DocumentLookup& db) const {
  if (caller.service || !caller.signedIn()) return nullptr;
  // A key made or removed in a project of texts is judged by the project
  // (deleted or not) and the caller's role there, whatever the key holds; in
  // a project of documents, by whether it brings a text. By project id:
  // whether its keys are judged by their fields.
  auto byFields = std::make_shared<std::map<std::string, bool, std::less<>>>();
  return [&db, byFields](const ResourcePath& path, bool before, bool after) -> std::string {
    const auto& seg = path.segments();
    if (before == after || seg.size() != 4 || seg[0] != "projects" || seg[2] != "translationKeys") return {};
    auto it = byFields->find(seg[1]);
    if (it == byFields->end()) {
      const auto project = db.get(ResourcePath::parse("projects/" + seg[1]));
      it = byFields->emplace(seg[1], project && integer(*project, "keyType") == kDocumentsProject).first;
    }
    if (it->second) return {};
    std::string kind;
    kind.reserve(seg[1].size() + 8);
    kind.append(seg[1]).append(1, '\0').append(before ? "removed" : "made");
    return kind;
  };
}

namespace {

std::string writeAs(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before,
                    const std::optional<Map>& after, const DocumentLookup& db, const WhoOf& whoOf) {
  if (caller.service) return {};
  if (!caller.signedIn()) return kSignIn;
  if (!before && !after) return {};
  const auto& seg = path.segments();
  const std::string& top = seg[0];
  if (top == "version") return "the version record is the server's";
  if (top == "users") {
    if (seg.size() != 2) return "a user record has no sub-collections";
    for (const char* f : {"isKelm", "isTestUser"})
      if (flag(after ? *after : Map{}, f) != flag(before ? *before : Map{}, f))
        return std::string("the ") + f + " flag is not the user's to change";
    // An invited person's record before they have an account: made by one who
    // may invite, taken over by the account that proves its address or number.
    if (!before && after && isPlaceholder(*after)) {
      if (text(*after, "id") != seg[1]) return "a user record's id is its document id";
      if (!Who(caller, db).administersAny()) return "only those who may invite make a record for someone else";
      return {};
    }
    const bool takingOver = before && after && isPlaceholder(*before) && text(*after, "firebaseUserId") == caller.uid;
    if (takingOver && !provesContactOf(caller, *before))
      return "a record made for an invited person is taken over only by the account that proves its address";
    // An account that took over such a record gives up the one it made itself.
    const bool retiring = before && after && text(*before, "firebaseUserId") == caller.uid &&
                          text(*after, "firebaseUserId").empty() && flag(*after, "isDeleted");
    for (const auto* v : {&before, &after})
      if (*v && !(takingOver && v == &before) && !(retiring && v == &after) && text(**v, "firebaseUserId") != caller.uid)
        return "a user writes only their own user record";
    if (after) {
      // The record is its account's: under its own id, and an address or
      // number it is given is the account's own.
      if (text(*after, "id") != seg[1]) return "a user record's id is its document id";
      std::string email = text(*after, "email"), phone = text(*after, "phoneNumber");
      bool newEmail = !before || foldedEmail(text(*before, "email")) != foldedEmail(email);
      bool newPhone = !before || digits(text(*before, "phoneNumber")) != digits(phone);
      if (newEmail && !email.empty() && foldedEmail(email) != foldedEmail(caller.email))
        return "a user record's e-mail address is its account's";
      if (newPhone && !digits(phone).empty() && digits(phone) != digits(caller.phone))
        return "a user record's phone number is its account's";
    }
    return {};
  }
  const Who& who = whoOf();
  if (top == "membership" && seg.size() == 2) return membershipWrite(who, seg[1], before, after);
  if (top == "apiKeys" && seg.size() == 2) {
    // The key's maker is the server's service, which binds it to its
    // organisation and scopes; a client renames, revokes or deletes one,
    // for good, and writes again what the service made.
    if (!before || !after || !differOnlyIn(*before, *after, {"name", "isRevoked", "isDeleted", "creationDate",
                                                              "modifiedDate", "modifiedBy"}) ||
        (flag(*before, "isRevoked") && !flag(*after, "isRevoked")) ||
        (flag(*before, "isDeleted") && !flag(*after, "isDeleted")))
      return "API keys are made by the server; a client only renames, revokes or deletes one, for good";
    if (!canInOrg(who.table, entity::apiKey, text(*before, "orgId")))
      return "only a member who may manage the organisation's API keys changes one";
    return {};
  }
  if (top == "organizations") {
    if (seg.size() == 2) return organisationWrite(who, seg[1], before, after);
    return orgAccess(who, seg[1]);
  }
  if (top == "projects") {
    std::string org;
    if (seg.size() == 2) {
      // A project stays in its organisation; new ones are made by whom the table lets make them there.
      if (before && after && text(*before, "organizationId") != text(*after, "organizationId"))
        return "a project stays in its organisation";
      if (before && after && !sameField(*before, *after, "keyType")) return "a project's kind is set when it is made";
      // A project marked deleted takes nothing but the mark undone (by whom
      // the table lets write the project, as for the mark).
      if (before && after && flag(*before, "isDeleted") && flag(*after, "isDeleted") &&
          !differOnlyIn(*before, *after, {"modifiedDate", "modifiedBy"}))
        return kProjectDeleted;
      // Its keys and records stay with it: a project is deleted by marking it so.
      if (before && !after) return "a project is marked deleted, never removed";
      org = text(after ? *after : *before, "organizationId");
      if (!before) {
        if (std::string why = orgAccess(who, org); !why.empty()) return why;
        if (!canInOrg(who.table, entity::project, org))
          return "the member's role may not make projects in the organisation " + org;
        return {};
      }
      return projectAccess(who, org, seg[1], true);
    }
    const auto project = db.get(ResourcePath::parse("projects/" + seg[1]));
    if (project && flag(*project, "isDeleted")) return kProjectDeleted;
    return projectRecordWrite(who, project ? text(*project, "organizationId") : std::string(),
                              project && integer(*project, "keyType") == kDocumentsProject, path, before, after);
  }
  if (top == "notificationTokens") {
    if (seg.size() == 2 && who.isUser(seg[1])) return {};
    return "a user writes only their own notification tokens";
  }
  if (top == "threads") return threadAccess(who, seg, before, after);
  if (top == "messaging") {
    // The server registers installations and leaves their notices; an
    // installation deletes a notice it has shown.
    if (seg.size() == 4 && seg[2] == "notices" && before && !after && ownRegistration(caller, seg, db)) return {};
    return "installations are registered by the server; a client only deletes the notices it has shown";
  }
  if (top == "orders" && seg.size() == 2) {
    // The program stores the order it has paid for; the backend adds what the
    // translation service delivers. An order stays in its organisation and project.
    const Map& now = after ? *after : *before;
    std::string org = text(now, "orgId"), projectId = text(now, "projectId");
    if (before && after && (text(*before, "orgId") != org || text(*before, "projectId") != projectId))
      return "an order stays in its organisation and project";
    if (projectId.empty()) return "an order belongs to a project";
    if (projectDeleted(db, projectId)) return kProjectDeleted;
    return projectAccess(who, org, projectId, true, kOrderRecord);
  }
  if (top == "tasks") {
    // A task of a project: what the member's role may do with tasks there.
    for (const auto* v : {&before, &after}) {
      if (!*v) continue;
      std::string projectId = text(**v, "projectId");
      if (projectId.empty()) return "a task belongs to a project";
      if (projectDeleted(db, projectId)) return kProjectDeleted;
      std::string org = text(**v, "orgId");
      if (org.empty()) org = projectOrg(db, projectId);
      std::string why = projectAccess(who, org, projectId, true, entity::task);
      // Whoever may read the project completes the jobs assigned to them.
      if (!why.empty() && before && after && completesOwnJobs(who, *before, *after) &&
          projectAccess(who, org, projectId, false).empty())
        why.clear();
      if (!why.empty()) return why;
    }
    return {};
  }
  return "the collection " + top + " is not written by clients";
}

}  // namespace

std::string TeamRules::organisationOf(const ResourcePath& path, const Map& document, const DocumentLookup& db) const {
  const auto& seg = path.segments();
  if (seg.size() < 2) return {};
  if (seg[0] == "organizations") return seg[1];
  if (seg[0] != "projects") return {};
  return seg.size() == 2 ? text(document, "organizationId") : projectOrg(db, seg[1]);
}

void TeamRules::readAhead(const std::vector<Caller>& callers, const BulkLookup& bulk) const {
  std::vector<std::string> uids, ids;
  for (const auto& c : callers)
    if (c.signedIn() && !c.service) uids.push_back(c.uid);
  if (uids.empty()) return;
  bulk.whereMany("users", "firebaseUserId", uids);
  for (const auto& uid : uids)
    for (const auto& u : bulk.lookup.where("users", "firebaseUserId", uid))
      if (std::string id = text(u, "id"); !id.empty()) ids.push_back(id);
  bulk.whereMany("membership", "userId", ids);
}

std::string TeamRules::checkFile(const Caller& caller, const std::string& objectPath, bool write,
                                 const DocumentLookup& db) const {
  if (caller.service) return {};
  if (!caller.signedIn()) return kSignIn;
  std::vector<std::string> seg;
  for (size_t at = 0; at <= objectPath.size();) {
    size_t slash = objectPath.find('/', at);
    if (slash == std::string::npos) slash = objectPath.size();
    if (slash > at) seg.push_back(objectPath.substr(at, slash - at));
    at = slash + 1;
  }
  const char* const kOutside = "files live under projects/, organizations/, users/ or git_integration/";
  if (seg.size() < 2) return write ? kOutside : std::string();
  Who who(caller, db);
  if (seg[0] == "projects") return projectAccess(who, projectOrg(db, seg[1]), seg[1], write);
  if (seg[0] == "organizations") return orgAccess(who, seg[1]);
  if (seg[0] == "users") {
    if (who.isUser(seg[1])) return {};
    if (write) return "a user writes only their own files";
    return userFilesRead(who, seg[1]);
  }
  // A Git delivery's archive: "git_integration/<day>/projects/<project>/integration_id/<id>.zip".
  if (seg[0] == "git_integration") {
    if (seg.size() != 6 || seg[2] != "projects" || seg[4] != "integration_id")
      return "a Git archive lies under the project it exports";
    return projectAccess(who, projectOrg(db, seg[3]), seg[3], write);
  }
  return write ? kOutside : std::string();
}

}  // namespace tavrine::access
