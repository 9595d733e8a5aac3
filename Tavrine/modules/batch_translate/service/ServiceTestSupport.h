#pragma once
// Test support for the backend services: a development build configuration
// whose backend is a local fake server, throwaway proof settings, a fixed ID
// token, and waiting for one result. Tests only.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/shared/CipherHelper.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/InfoDictionary.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/Single.h"

namespace tavrine::mt_testing {

inline constexpr const char* kProofKey = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kProofPhrase = "a throwaway sentence for the test run";  // 37 characters
inline constexpr const char* kOriginSentence = "a throwaway origin sentence";

class FixedIdToken : public IdTokenProvider {
 public:
  std::optional<std::string> token = "id-token-1";
  std::exception_ptr error;
  platform::rx::Single<std::optional<std::string>> fetchIdToken() const override {
    if (error) return platform::rx::Single<std::optional<std::string>>::error(error);
    return platform::rx::Single<std::optional<std::string>>::just(token);
  }
};

// Points the development endpoint group at `server` for the test's lifetime.
class DevelopmentBackend {
 public:
  explicit DevelopmentBackend(const platform::http::test::FakeServer& server, const char* scheme = "desk-dev-debug")
      : DevelopmentBackend(server.url(), scheme) {}
  // The backend at `host` (the one in this process, say).
  explicit DevelopmentBackend(const std::string& host, const char* scheme = "desk-dev-debug") {
    InfoDictionary::setValueForTesting("SchemeName", scheme);
    for (const char* group : {"DEVELOPMENT", "PRODUCTION"}) {
      const std::string prefix = std::string("TAVRINE_") + group;
      setenv((prefix + "_BACKEND_HOST").c_str(), host.c_str(), 1);
      setenv((prefix + "_REQUEST_PROOF_KEY").c_str(), kProofKey, 1);
      setenv((prefix + "_REQUEST_PROOF_PASS_PHRASE").c_str(), kProofPhrase, 1);
    }
    setenv("TAVRINE_DEVELOPMENT_CHAT_GPT_ALLOW_ORIGIN", kOriginSentence, 1);
  }
  ~DevelopmentBackend() {
    InfoDictionary::resetForTesting();
    for (const char* group : {"DEVELOPMENT", "PRODUCTION"}) {
      const std::string prefix = std::string("TAVRINE_") + group;
      for (const char* name : {"_BACKEND_HOST", "_REQUEST_PROOF_KEY", "_REQUEST_PROOF_PASS_PHRASE"}) {
        unsetenv((prefix + name).c_str());
      }
    }
    unsetenv("TAVRINE_DEVELOPMENT_CHAT_GPT_ALLOW_ORIGIN");
  }
};

// Whether `proof` is the request proof of the current or the previous hour,
// as the backend checks it.
inline bool isValidProof(const std::string& proof) {
  const auto bytes = platform::crypto::base64Decode(proof);
  if (!bytes) return false;
  for (Date at : {now(), now() - 3600}) {
    const auto keyAndIv = makeAesKeyAndIv(kProofKey, formattedUtc(at, DateFormat::hourStamp));
    const auto plain = aesCrypt(*bytes, CryptOperation::decrypt, keyAndIv->first, keyAndIv->second);
    if (plain && std::string(plain->begin(), plain->end()) == kProofPhrase) return true;
  }
  return false;
}

// One result; an error is read on the thread that delivers it, so the test
// never shares the exception object across threads.
template <class T>
struct Outcome {
  std::optional<T> value;
  bool failed = false;
  std::optional<TavrineError> tavrineError;
  std::string errorText;
};

// Subscribes and waits up to five seconds for the one result.
template <class T>
Outcome<T> await(const platform::rx::Single<T>& single) {
  auto promise = std::make_shared<std::promise<Outcome<T>>>();
  auto future = promise->get_future();
  auto subscription = single.subscribe([promise](const T& v) { promise->set_value({v, false, std::nullopt, ""}); },
                                       [promise](std::exception_ptr e) {
                                         promise->set_value({std::nullopt, true, castToTavrineError(e),
                                                             localizedDescription(e)});
                                       });
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "no result within five seconds";
    return {};
  }
  return future.get();
}

// The TavrineError of a failed outcome.
template <class T>
std::optional<TavrineError> errorOf(const Outcome<T>& outcome) {
  return outcome.tavrineError;
}

}  // namespace tavrine::mt_testing
