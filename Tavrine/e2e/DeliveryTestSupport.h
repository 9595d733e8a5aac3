#pragma once
// The outside services a team delivers through, played on this machine for the
// roads: the human-translation service, the card-payment service and the Git
// host, each a loopback HTTP server speaking the service's REST interface as
// the program and its backend call it, and checking the keys they send. The
// program and the backend reach them through their settings, as a deployment
// names the real ones.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/testserver/FakeServer.h"

namespace tavrine::e2e {

// Signed quotes and job submissions; each submitted job is translated and
// approved at once, and told to its callback address by `deliverJobs`. The
// backend's question about a job ("/v2/translate/job/<n>") is answered with
// what was submitted.
class FakeTranslationService {
 public:
  FakeTranslationService(std::string publicKey, std::string privateKey);

  struct Job {
    std::string number;  // the service's job id
    std::string customData, source, targetLanguage, translation, callbackUrl;
    bool delivered = false;
  };
  // The translation a translator gives; "[<lang>] <source>" unless set.
  std::function<std::string(const std::string& source, const std::string& targetLanguage)> translate;
  // How long a quote's answer takes (a service slow to price).
  std::atomic<int> quoteDelayMs{0};

  // Posts each job not yet delivered to its callback address as the service
  // does (a form with the job as JSON) through `post`, which gives the
  // answer's status (0 when none came). The count of jobs the callee took (2xx).
  int deliverJobs(const std::function<int(const std::string& url, const std::string& formBody)>& post);

  std::vector<Job> jobs() const;
  int quotes() const;
  // Requests whose key or signature was not the account's.
  int refusedRequests() const;
  std::string url() const { return server.url(); }
  const std::string publicKey, privateKey;
  platform::http::test::FakeServer server;

 private:
  bool signedByAccount(const std::map<std::string, std::string>& fields) const;
  mutable std::mutex mutex_;
  std::vector<Job> jobs_;
  int quotes_ = 0, refused_ = 0, nextJob_ = 7001, nextOrder_ = 5501;
};

// The card-payment service as its documented interface answers, form-encoded:
// the backend's side (customers, ephemeral keys, payment intents held with
// manual capture, their capture and cancellation, with the secret key) and
// the program's side (the customer's cards with the ephemeral key's secret,
// new cards and confirmations with the publishable key). `declinedCard` is
// refused when it is added; a repeated idempotency key answers as the first.
class FakePaymentService {
 public:
  FakePaymentService(std::string secretKey, std::string publishableKey);

  static constexpr const char* customerId = "cus_road1";
  static constexpr const char* declinedCard = "4000000000000002";

  struct Card {
    std::string id, label;
  };
  struct Intent {
    std::string id, clientSecret, paymentMethod, idempotencyKey;
    long amount = 0;
    std::string currency, status = "requires_payment_method";
    int captures = 0, cancellations = 0;
  };
  std::vector<Card> cards() const;
  std::vector<Intent> intents() const;
  int declinedAttempts() const;
  int refusedRequests() const;
  std::string url() const { return server.url(); }
  const std::string secretKey, publishableKey;
  platform::http::test::FakeServer server;

 private:
  bool bearer(const platform::http::test::RecordedRequest& r, const std::string& key);
  void serveIntent(const std::string& id);
  mutable std::mutex mutex_;
  std::vector<Card> cards_, madeCards_;
  std::map<std::string, std::string> stepAnswers_;  // idempotency key of a capture or cancel -> its answer
  std::vector<Intent> intents_;
  std::string ephemeralSecret_ = "ek_road_1";
  int declined_ = 0, refused_ = 0;
};

// The Git host as an app sees it: the app's installation on account `owner`
// with one repository (`repository`, id `repositoryId`) and its branch "main";
// the user sign-in of the app (a code for the owner's person, its user token,
// the installations that token reaches: the owner's);
// installation tokens for the app's JWT (RS256 with issuer `appId`), and the
// blobs, tree, commit, branch and pull request of a delivery, kept to be read.
class FakeGitHost {
 public:
  FakeGitHost(std::string appId, std::string owner, std::string repository);

  static constexpr long repositoryId = 4242;
  static constexpr long installationId = 77;
  // The app's key (PEM), made for the run; the host checks the app's JWTs against it.
  const std::string& appPrivateKeyPem() const { return privateKeyPem_; }

  struct PullRequest {
    int number = 0;
    std::string title, head, base, body;
    // The files of the head commit's tree that the delivery wrote, by path.
    std::map<std::string, std::string> files;
  };
  std::vector<PullRequest> pullRequests() const;
  int refusedRequests() const;
  std::string url() const { return server.url(); }
  const std::string appId, owner, repository;
  // The app's OAuth client, for the user sign-in that connects an account.
  const std::string clientId = "Iv1.road", clientSecret = "road-client-secret";
  platform::http::test::FakeServer server;

  // The host's sign-in page at `signInUrl` ("<host>/login/oauth/authorize?..."),
  // where `owner`'s own person signs in: the query the host sends the browser
  // back to the app's callback with ("code=...&state=..."); empty when the
  // address is not the app's sign-in.
  std::string signInAsOwner(const std::string& signInUrl);

 private:
  bool appSigned(const platform::http::test::RecordedRequest& r);
  bool installationSigned(const platform::http::test::RecordedRequest& r);
  std::map<std::string, std::string> codes_;  // a sign-in's code -> the redirect address it was given for
  std::string privateKeyPem_, publicKeyPem_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> blobs_;                                 // sha -> content
  std::map<std::string, std::map<std::string, std::string>> trees_;          // sha -> path -> blob sha
  std::map<std::string, std::string> commits_;                               // sha -> tree sha
  std::map<std::string, std::string> refs_{{"main", "c0ffee0"}};             // branch -> commit
  std::vector<PullRequest> pulls_;
  std::string token_ = "ghs_road_installation";
  int next_ = 1, refused_ = 0;
};

// The three of them for a road, with the settings that name them: the
// backend's (the members of its backend.json) and the program's deployment
// settings (set in the environment while this lives, for both endpoint groups).
class DeliveryServices {
 public:
  DeliveryServices();
  ~DeliveryServices();
  DeliveryServices(const DeliveryServices&) = delete;
  DeliveryServices& operator=(const DeliveryServices&) = delete;

  // {"stripe": ..., "gengo": ..., "github": ...} as JSON text of one object.
  std::string backendSettingsJson() const;
  // Writes a backend.json of these settings (mode 600) at `file`.
  void writeBackendSettings(const std::string& file) const;

  FakeTranslationService translations{"road-public-key", "road-private-key"};
  FakePaymentService payments{"sk_road_secret", "pk_road_publishable"};
  FakeGitHost git{"4711", "grace-hopper", "flow-matic"};

 private:
  std::vector<std::string> variables_;
};

// name=value pairs of a form body or query, decoded.
std::map<std::string, std::string> formFields(const std::string& text);

}  // namespace tavrine::e2e
