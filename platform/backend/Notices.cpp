// Invitations and task notices written by the backend itself: the caller
// names the records (a membership, a task and its assignee), and the message,
// its recipient and its words come from those records alone, once the caller
// has been found to be allowed to invite or to assign there. So the endpoints
// are no relay for mail of the caller's own making. The message goes to the
// outbox whose sender mails it (or texts it, for an invitation by number).

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/backend/internal/BackendParts.h"

namespace platform::backend {

namespace {

// Two values of a membership's invitationStatus. An invitation may go out for any status but the
// declined one, while a task notice needs the accepted one.
constexpr std::int64_t kInvitationDeclined = 80, kInvitationAccepted = 76;
// Counted in bytes, so an id with characters outside ASCII reaches the limit sooner.
constexpr std::size_t kMaxIdBytes = 128;
constexpr std::size_t kMaxNoticeBody = 4096;
// A record's name within a message, at most.
constexpr std::size_t kMaxNameBytes = 200;

// A missing field or one that is not a boolean counts as false: a record whose isDeleted is the
// text "true" is not deleted.
bool isSet(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Boolean && it->second.booleanValue();
}
// A missing or differently typed number gives 0, which is neither of the two invitation statuses.
// A membership without a status can therefore still be invited, but its holder is sent no task
// notice.
std::int64_t whole(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Integer ? it->second.integerValue() : 0;
}

// The body's fields, each an id: exactly these, none other (the backend takes
// no address or words from the caller).
std::vector<std::string> idsOf(const BackendRequest& request, std::initializer_list<const char*> names) {
  // Checked on the raw body, so an oversized request is turned away before it is parsed.
  if (request.body.size() > kMaxNoticeBody) throw Refusal(413, "requestTooLarge", "a notice request names its records only");
  const nlohmann::json body = parseBody(request);
  // An unknown field is refused and not ignored, so a caller who sends an address learns that it
  // has no effect.
  for (auto it = body.begin(); it != body.end(); ++it)
    if (std::none_of(names.begin(), names.end(), [&](const char* n) { return it.key() == n; }))
      throw Refusal(400, "invalidRequest", "\"" + it.key().substr(0, 40) +
                                               "\" is not taken: the backend writes the message from the records");
  std::vector<std::string> out;
  // The ids come out in the order of names, whatever the order in the body; the callers rely on
  // this when they read ids[0] and ids[1].
  for (const char* name : names) {
    std::string id = textField(body, name);
    // The ids become the last part of a store path such as "tasks/" plus the id, so a slash would
    // lead to another document. Bytes above 0x7f pass.
    const bool plain = std::all_of(id.begin(), id.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f && c != '/'; });
    if (id.empty() || id.size() > kMaxIdBytes || !plain)
      throw Refusal(400, "invalidRequest", std::string("\"") + name + "\" is no record id");
    out.push_back(std::move(id));
  }
  return out;
}

// Cut at a character's start, never inside one.
std::string clipped(std::string text) {
  if (text.size() <= kMaxNameBytes) return text;
  // text[end] is the first byte to be dropped. If it continues a UTF-8 character, the cut moves
  // back to that character's first byte. With a two-byte "é" in bytes 199 and 200, end goes from
  // 200 to 199 and the whole character is left out.
  std::size_t end = kMaxNameBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text + "…";
}

// One line: a record's text cannot start a line of its own in the message.
std::string oneLine(const std::string& text) {
  // Cut first, then replaced one character for one, so the length stays within the cut. A line end
  // of two characters becomes two spaces.
  std::string out = clipped(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  return out;
}

// With one of the names missing, the other stands alone without a stray space. The limit applies
// to the joined name, not to each half.
std::string personName(const Map& user) {
  const std::string first = text(user, "firstName"), last = text(user, "lastName");
  return oneLine(first.empty() ? last : last.empty() ? first : first + " " + last);
}

// A rough check, not a full one for addresses. Blanks, line ends and angle brackets are refused
// because they have a meaning of their own in mail headers. An empty address fails for want of an
// "@".
bool plainAddress(const std::string& address) {
  return address.size() <= 254 && address.find('@') != std::string::npos &&
         std::none_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '<' || c == '>'; });
}

// A number as text messages take it: the stored separators and spaces gone.
std::string dialable(std::string number) {
  // "+49|~|170 123" becomes "+49170123". The search starts anew after each removal, so a separator
  // formed by joining the two sides goes as well.
  for (std::size_t at; (at = number.find("|~|")) != std::string::npos;) number.erase(at, 3);
  number.erase(std::remove_if(number.begin(), number.end(), [](unsigned char c) { return std::isspace(c); }), number.end());
  return number;
}

// Mail has two ways out: a service, which needs both its key and its address, or an SMTP server.
// Either will do, but the sender address is needed for both.
bool canEmail(const BackendSettings& s) {
  return !s.email.from.empty() && ((!s.email.serviceKey.empty() && !s.email.serviceUrl.empty()) || !s.email.smtpUrl.empty());
}
bool canText(const BackendSettings& s) {
  return !s.sms.accountSid.empty() && !s.sms.authToken.empty() && !s.sms.from.empty() && !s.sms.url.empty();
}

// The caller's name as the user record they hold in the organisation says.
std::string senderName(const Caller& caller, const std::string& orgId) {
  // The first named record of the caller, used when none of their named records is a member of
  // this organisation. It stays empty if no record has a name, and the invitation then says "A
  // colleague".
  std::string fallback;
  for (const auto& user : caller.users) {
    const std::string name = personName(user.data);
    if (name.empty()) continue;
    for (const auto& m : caller.memberships)
      if (text(m.data, "userId") == user.id && text(m.data, "orgId") == orgId) return name;
    if (fallback.empty()) fallback = name;
  }
  return fallback;
}

// The same message to the same person about the same record goes once a
// minute at most, and one account sends a bounded number an hour.
void takeTurn(const Backend::Impl& b, const Caller& caller, const std::string& what) {
  // A wait of zero means the message may go; anything else is handed back with the refusal.
  if (const int wait = b.noticesByAccount->wait(caller.uid))
    throw Refusal(429, "tooManyNotices", "this account has sent as many invitations and notices as an hour allows", wait);
  if (const int wait = b.noticeRepeats->wait(what))
    throw Refusal(429, "noticeJustSent", "this message was sent a moment ago; try again in a minute", wait);
  // Counted only once both checks have passed, so a repeat that is refused uses up none of the
  // hour's number.
  b.noticesByAccount->count(caller.uid);
}

BackendResponse keptForSending(const Backend::Impl& b, OutgoingMessage message, bool sms) {
  if (!b.services.keepMessage)
    throw Refusal(503, "notConfigured", "this backend sends no invitations or notices");
  // Decided for the channel the message takes: with mail set up but no text service, an invitation
  // by number is held. It is kept either way; the flag only tells the caller.
  const bool held = sms ? !canText(b.settings) : !canEmail(b.settings);
  b.services.keepMessage(message);
  // "held": the server has no way out for it yet; it waits in the server's outbox.
  return jsonResponse({{"channel", sms ? "sms" : "email"}, {"held", held}});
}

// The day in UTC, which can differ from the reader's own near midnight. A missing date, another
// type or a day that does not fit the buffer gives an empty string, and the task notice then
// leaves its due sentence out.
std::string dayOf(const Value* v) {
  if (!v || v->type() != Value::Type::Timestamp) return {};
  const std::time_t seconds = static_cast<std::time_t>(v->timestampValue().seconds());
  std::tm day{};
  if (!gmtime_r(&seconds, &day)) return {};
  char out[16];
  return std::strftime(out, sizeof out, "%Y-%m-%d", &day) ? std::string(out) : std::string();
}

// Points into the map itself, so the result is good only while that map lives and is not changed.
const Value* fieldOf(const Map& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace

// For "Bob", "Ada" and "Acme" the text begins "Hi Bob!" and goes on in a new line with "Ada from
// Acme has invited you". The line break after the greeting is the function's own; the names are
// expected to be one line already, as sendInvitation passes them through oneLine.
std::string invitationText(const std::string& receiverName, const std::string& senderName,
                           const std::string& organizationName, bool inviteeHasAccount, bool byNumber) {
  std::string text = receiverName.empty() ? "Hi!\n" : "Hi " + receiverName + "!\n";
  if (!senderName.empty() && !organizationName.empty())
    text += senderName + " from " + organizationName;
  else if (!senderName.empty())
    text += senderName;
  else if (!organizationName.empty())
    text += organizationName;
  else
    text += "A colleague";
  if (inviteeHasAccount)
    return text + " has invited you to join their organization in Tavrine. Next time you start Tavrine, follow the "
                  "prompts on the screen to accept or decline this invitation.";
  // Someone new must sign up with the address or number the invitation went to, so the text names
  // the right one. For an invitee with an account byNumber makes no difference.
  return text + " has invited you to Tavrine. To get started, sign up in Tavrine " +
         (byNumber ? "with this phone number." : "with this e-mail address.");
}

// For "Ada", "Acme", the project "App", the task "Menu" and a due day the middle reads: Ada has
// given you the task "Menu" in App of Acme. It is due on 2030-01-31. An empty project,
// organisation or day drops its own phrase only.
std::string taskNoticeText(const std::string& receiverFirstName, const std::string& senderName,
                           const std::string& organizationName, const std::string& projectName,
                           const std::string& taskName, const std::string& dueDay) {
  std::string text = receiverFirstName.empty() ? "Hi!\n" : "Hi " + receiverFirstName + "!\n";
  text += senderName.empty() ? std::string("You have") : senderName + " has";
  text += " given you the task \"" + taskName + "\"";
  if (!projectName.empty()) text += " in " + projectName;
  if (!organizationName.empty()) text += " of " + organizationName;
  text += ".";
  if (!dueDay.empty()) text += " It is due on " + dueDay + ".";
  return text + " Open Tavrine to see its keys.";
}

BackendResponse sendInvitation(const Backend::Impl& b, const BackendRequest& request) {
  const auto ids = idsOf(request, {"membershipId"});
  const Caller caller = b.authenticate(request);
  const std::string& membershipId = ids[0];
  auto membership = b.services.store->get("membership/" + membershipId);
  if (!membership) throw Refusal(404, "notFound", "there is no membership " + membershipId + " on the server yet");
  // All three come from the stored membership, so the right to invite is judged for the role the
  // record would give.
  const std::string orgId = text(*membership, "orgId"), projectId = text(*membership, "projectId");
  // Whoever may not set the members there hears nothing of the membership.
  if (orgId.empty() || !tavrine::access::mayChangeMembership(caller.table, {orgId, projectId, text(*membership, "role")}))
    throw Refusal(403, "permissionDenied", "only the owners and admins of the organisation invite its members");
  // The right was judged for the organisation the record claims. Without this check, an admin of
  // one organisation could invite with a record that pairs it with another organisation's project.
  if (!projectId.empty() && b.projectOrg(projectId) != orgId)
    throw Refusal(403, "permissionDenied", "the membership's project is not of its organisation");
  if (isSet(*membership, "isDeleted") || whole(*membership, "invitationStatus") == kInvitationDeclined)
    throw Refusal(409, "invitationClosed", "the membership was removed or its invitation declined");
  const Value* invitation = fieldOf(*membership, "invitation");
  if (!invitation || invitation->type() != Value::Type::Map)
    throw Refusal(409, "noInvitation", "the membership carries no invitation");
  const Map& invited = invitation->mapValue();
  const std::string email = text(invited, "email");
  const std::string number = dialable(text(invited, "phoneNumber"));
  // The e-mail address wins when both are there. A malformed one is refused below and does not
  // fall back to the number.
  const bool sms = email.empty();
  const std::string to = sms ? number : email;
  // The number's length is taken after the separators are gone, so an invitation with neither
  // address nor number ends here too, with length 0.
  if (sms ? (number.size() < 4 || number.size() > 20) : !plainAddress(email))
    throw Refusal(409, "noAddress", "the invitation has no address or number to send to");

  bool hasAccount = false;
  const std::string inviteeId = text(*membership, "userId");
  // The userId comes from a record and not from idsOf, so the slash is checked here before it
  // joins a path. Such an id, a missing user or one without a firebaseUserId counts as having no
  // account.
  if (!inviteeId.empty() && inviteeId.find('/') == std::string::npos)
    if (auto invitee = b.services.store->get("users/" + inviteeId)) hasAccount = !text(*invitee, "firebaseUserId").empty();
  std::string orgName;
  if (auto org = b.services.store->get("organizations/" + orgId)) orgName = oneLine(text(*org, "name"));

  // Taken after the checks above, so a refused request costs no turn. The address is part of the
  // name: once it is corrected in the record, the invitation can go again without waiting out the
  // minute.
  takeTurn(b, caller, "invitation|" + membershipId + "|" + to);
  OutgoingMessage message{"invitation", to,
                          invitationText(oneLine(text(invited, "firstName")), senderName(caller, orgId), orgName,
                                         hasAccount, sms)};
  return keptForSending(b, std::move(message), sms);
}

BackendResponse sendTaskNotice(const Backend::Impl& b, const BackendRequest& request) {
  const auto ids = idsOf(request, {"taskId", "assigneeId"});
  const Caller caller = b.authenticate(request);
  const std::string &taskId = ids[0], &assigneeId = ids[1];
  auto task = b.services.store->get("tasks/" + taskId);
  if (!task) throw Refusal(404, "notFound", "there is no task " + taskId + " on the server yet");
  const std::string projectId = text(*task, "projectId");
  const std::string orgId = b.projectOrg(projectId);
  const std::string taskOrg = text(*task, "orgId");
  // A task without an organisation goes by its project's; one that names an organisation must name
  // the same one. The role is then judged in that project.
  if (orgId.empty() || (!taskOrg.empty() && taskOrg != orgId) ||
      !tavrine::access::canInProject(caller.table, tavrine::access::Verb::write, tavrine::access::entity::task,
                                     tavrine::access::kUnknownLanguage, projectId, orgId))
    throw Refusal(403, "permissionDenied", "the member's role may not assign tasks in the project");
  if (isSet(*task, "isDeleted")) throw Refusal(409, "taskDeleted", "the task was deleted");
  bool assigned = false;
  if (const Value* all = fieldOf(*task, "allAssigneeIds"); all && all->type() == Value::Type::Array)
    for (const auto& v : all->arrayValue()) assigned = assigned || (v.type() == Value::Type::String && v.stringValue() == assigneeId);
  // Without this, anyone who may write tasks could have a notice sent to a member the task does
  // not concern.
  if (!assigned) throw Refusal(403, "permissionDenied", "the task is not assigned to " + assigneeId);
  // Only a member of the project (or of its organisation) who accepted is told.
  bool member = false;
  // The query returns the assignee's memberships in every organisation, so each is compared with
  // this one. An empty project stands for the whole organisation: a membership of it counts for
  // all its projects, one of another project does not.
  for (const auto& m : b.services.store->where("membership", "userId", assigneeId)) {
    if (isSet(m.data, "isDeleted") || whole(m.data, "invitationStatus") != kInvitationAccepted) continue;
    const std::string mProject = text(m.data, "projectId");
    if (text(m.data, "orgId") == orgId && (mProject.empty() || mProject == projectId)) member = true;
  }
  if (!member) throw Refusal(403, "permissionDenied", "the assignee is not a member of the project");
  auto assignee = b.services.store->get("users/" + assigneeId);
  // A missing user record gives an empty address, which the next check refuses. So the assignee
  // record is known to exist where its first name is read below.
  const std::string to = assignee ? text(*assignee, "email") : std::string();
  if (!plainAddress(to)) throw Refusal(409, "noAddress", "the assignee has no e-mail address");

  std::string orgName, projectName;
  // A missing organisation or project record is no error; its name stays empty and the text does
  // without it.
  if (auto org = b.services.store->get("organizations/" + orgId)) orgName = oneLine(text(*org, "name"));
  if (auto project = b.services.store->get("projects/" + projectId)) projectName = oneLine(text(*project, "name"));
  // The caller is not part of the name, so two people who send the same notice share its minute.
  // It is the assignee who is spared the repeat.
  takeTurn(b, caller, "taskNotice|" + taskId + "|" + assigneeId);
  OutgoingMessage message{"taskNotice", to,
                          taskNoticeText(oneLine(text(*assignee, "firstName")), senderName(caller, orgId), orgName,
                                         projectName, oneLine(text(*task, "name")), dayOf(fieldOf(*task, "dueDate")))};
  // Task notices go by e-mail only, so held depends on the mail settings alone.
  return keptForSending(b, std::move(message), false);
}

}  // namespace platform::backend
