#pragma once
// Invitations and task notices of a program on a team server: the team's
// backend writes and sends them from its own records, and the program names
// the records alone ("/api/messaging/v1/invitation" with the membership's id,
// "/api/messaging/v1/task_notice" with the task's and the assignee's). The
// program's writes go to the server first (the backend reads what they
// wrote), a backend out of reach or busy for a moment is asked again a few
// times, and then a refusal or silence ends as a failure saying why, never as
// sent. Everything else goes to the services given. Safe for concurrent use.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"

namespace platform::docdb {
class Database;
}

namespace tavrine {

struct TeamNoticeRoute {
  BackendCall call;
  // Yields once the program's writes made before the call have reached the
  // server, or it stopped waiting for them; none: nothing to wait for.
  std::function<platform::rx::Single<bool>()> writesStored;
  // The waits before asking again, after no answer or a 502, 503 or 504 (and a
  // 404 of a record that may still be on its way).
  std::vector<std::chrono::milliseconds> retryWaits{std::chrono::seconds(1), std::chrono::seconds(3)};
};

// The route of a program whose writes go to `db`: a notice waits for the writes
// it is about, for a while only: a notice is not held back for long by an
// unreachable server, its backend says then that the record is missing.
TeamNoticeRoute teamNoticeRoute(BackendCall call, std::weak_ptr<platform::docdb::Database> db);

// How the backend took one notice: kept for sending (`held` when the team
// server has no way out for it set up yet), or `failure`, why not.
struct TeamNoticeOutcome {
  bool kept = false;
  bool held = false;
  std::string failure;
};

platform::rx::Single<TeamNoticeOutcome> postTeamNotice(const TeamNoticeRoute& route, std::string path,
                                                       std::string body);

class TeamEmailService final : public EmailService {
 public:
  TeamEmailService(std::shared_ptr<const EmailService> service, TeamNoticeRoute route);

  platform::rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string to, std::string receiverName,
                                                          std::string senderFullName, std::string senderEmail,
                                                          std::string receiverFirstName, std::string organizationName,
                                                          std::string taskCompletionDateString, std::string projectName,
                                                          std::string taskName,
                                                          CommunicationLanguage language) const override;
  platform::rx::Single<Result<bool>> sendInviteEmail(std::string to, std::string senderName,
                                                     std::string senderOrganizationName, std::string receiverName,
                                                     bool inviteeHasAccount,
                                                     CommunicationLanguage language) const override;
  platform::rx::Single<bool> sendOrderConfirmation(std::string to, std::string receiverName, std::string ccEmail,
                                                   std::string orderId, std::string orderDate, std::string orderedBy,
                                                   std::string orderAmount, std::string paymentMethod,
                                                   CommunicationLanguage language) const override;

  platform::rx::Single<bool> sendTaskNotice(const TaskNotice& notice) const override;
  platform::rx::Single<Result<bool>> sendInvitation(const InvitationNotice& notice) const override;
  // What the backend's last answer to a task notice said.
  bool keepsTaskNoticesInOutbox() const override { return held_->load(); }

 private:
  const std::shared_ptr<const EmailService> service_;
  const TeamNoticeRoute route_;
  const std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);
};

class TeamSmsService final : public SmsService {
 public:
  TeamSmsService(std::shared_ptr<const SmsService> service, TeamNoticeRoute route);
  platform::rx::Single<Result<bool>> sendInviteSms(std::string to, std::string senderName,
                                                   std::string senderOrganizationName, std::string receiverName,
                                                   bool inviteeHasAccount) const override;
  platform::rx::Single<Result<bool>> sendInvitation(const InvitationNotice& notice) const override;

 private:
  const std::shared_ptr<const SmsService> service_;
  const TeamNoticeRoute route_;
};

}  // namespace tavrine
