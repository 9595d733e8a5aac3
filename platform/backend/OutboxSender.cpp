/*
 * Works through a folder of message files in passes. sendDue lists the unsent files in name order
 * and hands them to sendOne, which checks the message's state, claims it, picks its wording and
 * sends it as an e-mail or a text message. What happened is kept in small files beside the message
 * and not in memory, so several senders or a restarted program can share one folder. Both send
 * methods report failure by throwing, and sendOne turns that into a later retry time. The mutex
 * guards the background thread and its stop flag; it isn't held while a pass runs.
 */
#include "platform/backend/OutboxSender.h"

#include <curl/curl.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/backend/internal/BackendParts.h"
#include "platform/crypto/Crypto.h"
#include "platform/fs/Folders.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Thrown when a send fails without an HTTP reply. sendOne catches it as a std::exception and
// applies its own wait, since there is no Retry-After to read.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Milliseconds since the system clock's epoch, the form kept in the state files, so a retry time
// still means the same after a restart.
std::int64_t ms(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A file that is absent, unparsable or not an object reads as {}, so callers get their defaults: a
// message without a state file has no attempts and is due at once.
json readJson(const fs::path& file) {
  std::ifstream in(file);
  auto j = platform::parseJsonOrDiscarded(in);
  return j.is_object() ? j : json::object();
}

// Written whole or not at all.
void writeJson(const fs::path& file, const json& j) {
  // The temporary lies in the same folder, so the rename replaces the target in one step and a
  // reader sees either the old file or the complete new one.
  const fs::path temporary = file.string() + ".tmp";
  // A private file: a link or another user's file in its place is refused.
  const int fd = platform::fs::openPrivateFile(temporary, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) throw std::runtime_error("the outbox cannot be written: " + platform::fs::whyNotOpened(temporary, errno));
  const std::string text = j.dump();
  // write may take only part of the text, so the loop goes on from `done`. An interrupted call has
  // written nothing and is simply repeated.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("the outbox cannot be written");
    }
    done += size_t(n);
  }
  // Some write errors show up only on close, so the rename waits until it has succeeded.
  if (::close(fd) != 0) throw std::runtime_error("the outbox cannot be written");
  fs::rename(temporary, file);
}

// A CR or LF in an address would end its header line, and what follows would be read as further
// headers.
bool hasHeaderBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

struct Text {
  std::string subject;
  std::string body;
};

// Wording for the kinds that carry a code. Any other kind gets the plain code text with an empty
// subject; for invitations and task notices sendOne then replaces that result.
Text textOf(const std::string& kind, const std::string& code, const std::string& link) {
  const std::string withLink = link.empty() ? "" : "\n\n" + link + "\n";
  if (kind == "verifyEmail")
    return {"Verify your e-mail address for Tavrine",
            "Open this link to verify your e-mail address:" + withLink + "\nOr enter the code " + code + " in Tavrine."};
  if (kind == "verifyAndChangeEmail")
    return {"Confirm your new e-mail address for Tavrine",
            "Open this link to make this your account's address:" + withLink + "\nOr enter the code " + code +
                " in Tavrine. If you did not ask for this, ignore this message."};
  if (kind == "passwordReset")
    return {"Reset your Tavrine password",
            "Open this link to choose a new password:" + withLink + "\nOr enter the code " + code +
                " in Tavrine. If you did not ask for this, ignore this message."};
  return {"", "Your Tavrine code is " + code};
}

// The whole mail and how much of it libcurl has taken. `offset` never passes data.size(), so the
// subtraction in readPayload can't wrap.
struct UploadState {
  std::string data;
  std::size_t offset = 0;
};

// libcurl calls this repeatedly for the next piece. With 10 bytes left and room for 4 it hands out
// 4, 4, 2 and then 0, and the 0 tells libcurl that the upload is complete.
std::size_t readPayload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<UploadState*>(user);
  const std::size_t n = std::min(size * count, state->data.size() - state->offset);
  std::memcpy(buffer, state->data.data() + state->offset, n);
  state->offset += n;
  return n;
}

}  // namespace

OutboxSender::OutboxSender(BackendSettings settings, std::shared_ptr<http::HttpClient> http, fs::path folder,
                           Options options)
    : settings_(std::move(settings)), http_(std::move(http)), folder_(std::move(folder)), options_(std::move(options)) {}

// The thread uses `this`, so it has to be joined before the members go; destroying a std::thread
// that is still joinable would also end the program.
OutboxSender::~OutboxSender() { stop(); }

// Both routes need a sender address. Beyond that, either the service's key and URL together or an
// SMTP URL is enough.
bool OutboxSender::canSendEmail() const {
  const auto& e = settings_.email;
  if (e.from.empty()) return false;
  return (!e.serviceKey.empty() && !e.serviceUrl.empty()) || !e.smtpUrl.empty();
}

bool OutboxSender::canSendSms() const {
  const auto& s = settings_.sms;
  return !s.accountSid.empty() && !s.authToken.empty() && !s.from.empty() && !s.url.empty();
}

// Returns normally only if the service or the mail server took the message. The service goes first
// when it is configured; a failure there is thrown and doesn't fall through to SMTP.
void OutboxSender::sendEmail(const std::string& to, const std::string& subject, const std::string& body) const {
  const auto& e = settings_.email;
  if (hasHeaderBreak(to) || hasHeaderBreak(e.from)) throw Failure("the address holds a line break");
  if (!e.serviceKey.empty() && !e.serviceUrl.empty()) {
    http::HttpRequest request;
    request.method = http::Method::post;
    request.url = e.serviceUrl + "/v3/mail/send";
    request.headers = {{"Authorization", "Bearer " + e.serviceKey}, {"Content-Type", "application/json"}};
    request.body = json{{"personalizations", json::array({{{"to", json::array({{{"email", to}}})}}})},
                        {"from", {{"email", e.from}}},
                        {"subject", subject},
                        {"content", json::array({{{"type", "text/plain"}, {"value", body}}})}}
                       .dump();
    request.timeout = settings_.providerTimeout;
    http_->perform(std::move(request));  // throws for anything but 2xx
    return;
  }
  CURL* curl = curl_easy_init();
  if (!curl) throw Failure("the mail client cannot start");
  UploadState payload;
  // The empty line at the end of these headers is what separates them from the body.
  payload.data = "From: " + e.from + "\r\nTo: " + to + "\r\nSubject: " + subject +
                 "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
  std::string text = body;
  // Lines end in CRLF, and a line's leading dot is doubled.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') payload.data += "\r\n";
    else payload.data += text[i];
    if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '.') payload.data += '.';
  }
  payload.data += "\r\n";
  // libcurl copies string options but not this list, so the list must live until after the perform
  // call and is freed by hand.
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_URL, e.smtpUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + e.from + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  if (!e.smtpUser.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, e.smtpUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, e.smtpPassword.c_str());
  }
  // TLS always: smtps from the start, or STARTTLS on smtp.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.providerTimeout.count()));
  // Keeps libcurl from using signals for timeouts, which doesn't go with sending from several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) throw Failure(std::string("the mail server refused the message: ") + curl_easy_strerror(result));
}

void OutboxSender::sendSms(const std::string& to, const std::string& body) const {
  const auto& s = settings_.sms;
  http::HttpRequest request;
  request.method = http::Method::post;
  request.url = s.url + "/2010-04-01/Accounts/" + s.accountSid + "/Messages.json";
  // Basic authentication is the base64 of "accountSid:authToken"; AC1 and sms-token give
  // QUMxOnNtcy10b2tlbg==.
  request.headers = {{"Authorization", "Basic " + crypto::base64Encode(crypto::asBytes(s.accountSid + ":" + s.authToken))},
                     {"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = formEncoded({{"To", to}, {"From", s.from}, {"Body", body}});
  request.timeout = settings_.providerTimeout;
  http_->perform(std::move(request));
}

// Returns true only when this call sent the message and wrote its .sent mark. False covers not
// due, given up, no provider, claimed elsewhere and a failed attempt; an error in writing the
// folder is thrown to sendDue.
bool OutboxSender::sendOne(const fs::path& file) {
  // The suffixes go after the full name, as in "001-a.json.sent", so these files don't end in
  // .json and sendDue doesn't take them for messages.
  const fs::path sent = file.string() + ".sent", statePath = file.string() + ".state", claim = file.string() + ".claim";
  const auto now = options_.clock();
  json state = readJson(statePath);
  if (state.value("failed", false) || state.value("nextAttemptMs", std::int64_t{0}) > ms(now)) return false;
  const json message = readJson(file);
  const std::string kind = message.value("kind", ""), to = message.value("recipient", "");
  // An invitation goes the way it was addressed: to a number by text message.
  const bool sms = kind == "phoneCode" || (kind == "invitation" && !to.empty() && to.find('@') == std::string::npos);
  // Checked before claiming, so a message with no way out costs no attempt and can go once its
  // provider is configured.
  if ((sms && !canSendSms()) || (!sms && !canSendEmail()) || to.empty()) return false;

  // Only one sender has the message at a time; a claim left by a sender that
  // stopped mid-send is taken over once it is stale.
  int fd = ::open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::error_code ec;
    // The age is measured with the file system's clock, not options_.clock. The claim's time isn't
    // renewed during a send, so staleClaim must be longer than a send can take.
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(claim, ec);
    if (ec || age < options_.staleClaim) return false;
    fs::remove(claim, ec);
    fd = ::open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
  }
  ::close(fd);
  // Removes the claim on each way out, exceptions included. It is declared only after the claim
  // was made, so the early returns above leave another sender's claim alone.
  struct Release {
    fs::path path;
    ~Release() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } release{claim};
  // sendDue looked for this mark before the claim was taken. A sender writes the mark before its
  // claim goes, so only a look made under the claim settles it.
  if (fs::exists(sent)) return false;  // another sender finished it meanwhile

  Text text = textOf(kind, message.value("code", ""), message.value("link", ""));
  // Invitations and task notices carry their own words.
  if (kind == "invitation" || kind == "taskNotice")
    text = {kind == "invitation" ? "You are invited to Tavrine" : "A task for you in Tavrine", message.value("text", "")};
  try {
    if (sms) {
      sendSms(to, text.body);
    } else {
      sendEmail(to, text.subject, text.body);
    }
  } catch (const std::exception& e) {
    const int attempts = state.value("attempts", 0) + 1;
    // Doubles with each failure: 30 s, 60 s, 120 s with the default firstRetry. The cap of 20 on
    // the shift keeps the product within 64 bits.
    auto wait = options_.firstRetry * (1LL << std::min(attempts - 1, 20));
    if (const auto* h = dynamic_cast<const http::HttpError*>(&e); h && h->response()) {
      // Only the form in whole seconds is used, not a date. At most six digits are accepted, so
      // stoi can't overflow.
      if (auto after = h->response()->header("Retry-After"); after && !after->empty() &&
                                                               std::all_of(after->begin(), after->end(), ::isdigit) && after->size() < 7)
        wait = std::max<std::chrono::milliseconds>(wait, std::chrono::seconds(std::stoi(*after)));
    }
    // Applied last, so it also bounds a longer Retry-After. With the defaults the eighth failure
    // would give 3840 s and is cut to 3600 s.
    wait = std::min<std::chrono::milliseconds>(wait, options_.longestRetry);
    state["attempts"] = attempts;
    state["nextAttemptMs"] = ms(now) + wait.count();
    state["lastError"] = std::string(e.what()).substr(0, 500);
    if (attempts >= options_.maxAttempts) state["failed"] = true;
    writeJson(statePath, state);
    return false;
  }
  // Written only after the provider took the message, so a failed attempt never leaves it marked
  // sent. The state file is no longer needed then, and failing to remove it does no harm.
  writeJson(sent, {{"sentAtMs", ms(options_.clock())}});
  std::error_code ec;
  fs::remove(statePath, ec);
  return true;
}

std::size_t OutboxSender::sendDue() {
  if (!canSendEmail() && !canSendSms()) return 0;
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code, a folder that can't be opened gives an empty loop and a result of 0, not
  // an exception.
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const auto& p = entry.path();
    if (entry.is_regular_file() && p.extension() == ".json" && !fs::exists(p.string() + ".sent")) files.push_back(p);
  }
  std::sort(files.begin(), files.end());  // names start with their time
  std::size_t sent = 0, tried = 0;
  for (const auto& file : files) {
    if (tried == options_.maxPerPass) break;
    ++tried;
    try {
      if (sendOne(file)) ++sent;
    } catch (const std::exception&) {
      // The folder could not be written: the message stays unsent and is tried on the next pass.
    }
  }
  return sent;
}

void OutboxSender::start(std::chrono::milliseconds interval) {
  MutexLock lock(mutex_);
  // A second start while the thread exists does nothing and keeps the first interval. After stop()
  // the member is empty, and start works again.
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this, interval] {
    MutexLock lock(mutex_);
    while (!stopping_) {
      // Sending can take long, so the lock is let go and stop() can set its flag meanwhile.
      lock.unlock();
      sendDue();
      lock.lock();
      // The interval runs from the end of a pass, so passes don't overlap. The deadline is fixed
      // before the inner loop, so a stray wake-up doesn't bring the next pass forward.
      const auto until = std::chrono::steady_clock::now() + interval;
      while (!stopping_ && wake_.waitUntil(mutex_, until)) {
      }
    }
  });
}

void OutboxSender::stop() {
  // The thread is moved out under the lock and joined after it. Joining with the lock held would
  // deadlock, because the worker needs it to see stopping_. A pass already running is finished
  // first, and a second stop() finds nothing to join.
  std::thread thread;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    thread.swap(thread_);
  }
  wake_.notifyAll();
  if (thread.joinable()) thread.join();
}

}  // namespace platform::backend
