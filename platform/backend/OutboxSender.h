#pragma once
// Sends the messages an outbox folder holds (one JSON file each, as the
// identity service writes them: kind, recipient, code, link, createdAtMs):
// e-mail by SMTP with TLS, or through the transactional e-mail service when
// its key is set; text messages through the SMS service. A message file is
// never removed (the program lists the folder); beside it "<name>.sent"
// marks it sent, "<name>.state" counts its attempts, and "<name>.claim",
// made exclusively, keeps two senders from sending it at once. A failed
// message is tried again later, ever less often, until it has been tried
// maxAttempts times; then it stays, marked failed, for a person to see.
// Each pass sends at most maxPerPass, oldest first. Safe for concurrent use.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/backend/BackendSettings.h"
#include "platform/sync/Mutex.h"

namespace platform::http {
class HttpClient;
}

namespace platform::backend {

class OutboxSender {
 public:
  struct Options {
    int maxAttempts = 12;
    std::size_t maxPerPass = 50;
    std::chrono::milliseconds firstRetry{std::chrono::seconds(30)};
    std::chrono::milliseconds longestRetry{std::chrono::hours(1)};
    // A claim this old belongs to a sender that stopped mid-send.
    std::chrono::milliseconds staleClaim{std::chrono::minutes(10)};
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
  };

  OutboxSender(BackendSettings settings, std::shared_ptr<http::HttpClient> http, std::filesystem::path folder,
               Options options);
  ~OutboxSender();

  // Whether e-mail or text messages have a way out.
  bool canSendEmail() const;
  bool canSendSms() const;

  // Sends what is due now; the number sent.
  std::size_t sendDue();
  // A pass every `interval` on a thread of its own, until stop() or destruction.
  void start(std::chrono::milliseconds interval);
  void stop();

 private:
  bool sendOne(const std::filesystem::path& file);
  void sendEmail(const std::string& to, const std::string& subject, const std::string& body) const;
  void sendSms(const std::string& to, const std::string& body) const;

  BackendSettings settings_;
  std::shared_ptr<http::HttpClient> http_;
  std::filesystem::path folder_;
  Options options_;
  Mutex mutex_;
  CondVar wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_ GUARDED_BY(mutex_);
};

}  // namespace platform::backend
