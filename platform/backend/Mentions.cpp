// Mention notices: the author, a member of the project, tells a member of the
// same project that a message names them. The notice goes to each of the
// recipient's installations that registered with the recipient's own
// account: a document under the installation's registration, which the
// installation's listener shows and then deletes.

#include <algorithm>
#include <cctype>

#include "platform/backend/NotificationSink.h"
#include "platform/backend/internal/BackendParts.h"
#include "platform/crypto/Crypto.h"

namespace platform::backend {

namespace {

constexpr std::string_view kTokenAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTokenLength = 40;

bool isToken(const std::string& token) {
  return token.size() == kTokenLength && std::all_of(token.begin(), token.end(), [](unsigned char c) {
           return std::isalnum(c) != 0;
         });
}

// The tokens of the recipient's push-token record.
std::vector<std::string> recordedTokens(BackendStore& store, const std::string& userId) {
  std::vector<std::string> out;
  auto record = store.get("notificationTokens/" + userId);
  if (!record) return out;
  auto tokens = record->find("tokens");
  if (tokens == record->end() || tokens->second.type() != Value::Type::Array) return out;
  for (const auto& entry : tokens->second.arrayValue()) {
    if (entry.type() != Value::Type::Map) continue;
    const std::string token = text(entry.mapValue(), "token");
    if (isToken(token) && std::find(out.begin(), out.end(), token) == out.end()) out.push_back(token);
  }
  return out;
}

}  // namespace

BackendResponse registerInstallation(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const std::string previous = textField(parseBody(request), "token", false);
  // The token this installation holds stays while it is its account's; a
  // token of another account is never handed over, a new one is made.
  if (isToken(previous)) {
    auto registration = b.services.store->get(std::string(kMessaging) + "/" + previous);
    if (registration && text(*registration, "uid") == caller.uid) return jsonResponse({{"token", previous}});
  }
  const std::string token = crypto::randomString(kTokenLength, kTokenAlphabet);
  b.services.store->commit({{std::string(kMessaging) + "/" + token,
                             Map{{"uid", Value(caller.uid)}, {"registeredAt", Value(docdb::Timestamp::now())}}}});
  return jsonResponse({{"token", token}});
}

namespace {

std::string authorNameOf(const Caller& caller, const std::string& userId) {
  for (const auto& user : caller.users) {
    if (user.id != userId) continue;
    const std::string first = text(user.data, "firstName"), last = text(user.data, "lastName");
    std::string name = first.empty() ? last : last.empty() ? first : first + " " + last;
    if (name.empty()) name = text(user.data, "email");
    if (!name.empty()) return name;
  }
  return "A member";
}

}  // namespace

BackendResponse notifyUser(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const nlohmann::json body = parseBody(request);
  MentionNotice notice;
  notice.mentionId = textField(body, "mentionId");
  notice.keyId = textField(body, "keyId");
  notice.recipientUserId = textField(body, "mentionedUserId");
  notice.authorUserId = textField(body, "authorId");
  notice.text = textField(body, "chatText");
  notice.orgId = textField(body, "orgId");
  notice.projectId = textField(body, "projectId");
  if (!caller.isUserRecord(notice.authorUserId))
    throw Refusal(403, "permissionDenied", "a mention is sent by its author only");
  // The name the notice shows is the author's own, whatever the request says.
  notice.authorName = authorNameOf(caller, notice.authorUserId);
  const std::string orgId = b.projectOrg(notice.projectId);
  if (orgId != notice.orgId || !caller.membership(orgId, notice.projectId))
    throw Refusal(403, "permissionDenied", "not a member of the project " + notice.projectId);
  // Only someone who can see the discussion is told of it.
  bool recipientIsMember = false;
  for (const auto& m : b.services.store->where("membership", "userId", notice.recipientUserId)) {
    const std::string mOrg = text(m.data, "orgId"), mProject = text(m.data, "projectId");
    auto deleted = m.data.find("isDeleted");
    if (deleted != m.data.end() && deleted->second.type() == Value::Type::Boolean && deleted->second.booleanValue()) continue;
    if (mOrg == orgId && (mProject.empty() || mProject == notice.projectId)) recipientIsMember = true;
  }
  if (!recipientIsMember) throw Refusal(403, "permissionDenied", "the mentioned user is not a member of the project");
  // The recipient's address and number as their record holds them, not as the
  // author wrote them: the installation compares them with who is signed in.
  std::string recipientUid;
  if (auto user = b.services.store->get("users/" + notice.recipientUserId)) {
    notice.recipientEmail = text(*user, "email");
    notice.recipientPhone = text(*user, "phoneNumber");
    recipientUid = text(*user, "firebaseUserId");
  }

  // Installations by the digest of their token: the tokens stay theirs.
  nlohmann::json devices = nlohmann::json::array(), accepted = nlohmann::json::array();
  std::vector<BackendStore::Write> writes;
  for (const auto& token : recordedTokens(*b.services.store, notice.recipientUserId)) {
    auto registration = b.services.store->get(std::string(kMessaging) + "/" + token);
    // A token the record names that was issued to another account gets nothing.
    if (!registration || recipientUid.empty() || text(*registration, "uid") != recipientUid) continue;
    const auto digest = crypto::sha256(std::span(reinterpret_cast<const std::uint8_t*>(token.data()), token.size()));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < 8; ++i) id += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
    devices.push_back(id);
    const std::string messageId = crypto::randomString(20, kTokenAlphabet);
    writes.push_back({std::string(kMessaging) + "/" + token + "/notices/" + messageId,
                      Map{{"MentionId", Value(notice.mentionId)},
                          {"OrgId", Value(notice.orgId)},
                          {"ProjectId", Value(notice.projectId)},
                          {"KeyId", Value(notice.keyId)},
                          {"MentionedUsersEmail", Value(notice.recipientEmail)},
                          {"MentionedUsersPhone", Value(notice.recipientPhone)},
                          {"authorName", Value(notice.authorName)},
                          {"text", Value(notice.text)},
                          {"sentAt", Value(docdb::Timestamp::now())}}});
    accepted.push_back(messageId);
  }
  if (!writes.empty()) b.services.store->commit(std::move(writes));
  if (b.services.notifications) b.services.notifications->deliver(notice);
  return jsonResponse({{"eligibleFcmTokens", devices}, {"acceptedFcmMessageIds", accepted},
                       {"notifiedUserId", notice.recipientUserId}});
}

}  // namespace platform::backend
