// Mention notices: the author, a member of the project, tells a member of the
// same project that a message names them.

#include "platform/backend/NotificationSink.h"
#include "platform/backend/internal/BackendParts.h"
#include "platform/crypto/Crypto.h"

namespace platform::backend {

BackendResponse notifyUser(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const nlohmann::json body = parseBody(request);
  MentionNotice notice;
  notice.mentionId = textField(body, "mentionId");
  notice.keyId = textField(body, "keyId");
  notice.recipientUserId = textField(body, "mentionedUserId");
  notice.authorName = textField(body, "authorName");
  notice.authorUserId = textField(body, "authorId");
  notice.text = textField(body, "chatText");
  notice.orgId = textField(body, "orgId");
  notice.projectId = textField(body, "projectId");
  if (!caller.isUserRecord(notice.authorUserId))
    throw Refusal(403, "permissionDenied", "a mention is sent by its author only");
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

  // The recipient's devices by their records' ids: their push tokens stay theirs.
  nlohmann::json devices = nlohmann::json::array(), accepted = nlohmann::json::array();
  for (const auto& t : b.services.store->where("notificationTokens", "userId", notice.recipientUserId)) devices.push_back(t.id);
  if (b.services.notifications) {
    b.services.notifications->deliver(notice);
    accepted.push_back("notice-" + crypto::randomString(16, "abcdefghijklmnopqrstuvwxyz0123456789"));
  }
  return jsonResponse({{"eligibleFcmTokens", devices}, {"acceptedFcmMessageIds", accepted},
                       {"notifiedUserId", notice.recipientUserId}});
}

}  // namespace platform::backend
