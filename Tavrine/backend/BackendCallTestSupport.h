#pragma once
// Test support for backend services: a BackendCall whose development
// endpoint group points at a local fake server, with a fixed ID token and a
// throwaway development pass phrase. Tests only.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/shared/BuildSettings.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/Single.h"

namespace tavrine::backend_testing {

inline constexpr const char* kPassPhrase = "a throwaway development sentence for the test run";

class FakeBackend {
 public:
  FakeBackend() {
    for (const char* name : {"development.backendHost", "production.backendHost"}) {
      setenv(BuildSettings::environmentName(name).c_str(), server.url().c_str(), 1);
    }
    setenv(BuildSettings::environmentName("development.gitAllowOrigin").c_str(), kPassPhrase, 1);
  }
  ~FakeBackend() {
    for (const char* name : {"development.backendHost", "production.backendHost", "development.gitAllowOrigin"}) {
      unsetenv(BuildSettings::environmentName(name).c_str());
    }
  }
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  // A call in `config` whose ID token is `token` (none: signed out).
  BackendCall call(BuildConfig config = BuildConfig::devDebug, std::optional<std::string> token = "id-token-1") const {
    BackendCall c;
    c.httpClient = client;
    c.networkingQueue = queue;
    c.networkScheduler = scheduler;
    c.idToken = [token] { return platform::rx::Single<std::optional<std::string>>::just(token); };
    c.buildConfig = config;
    c.unknownBuildConfigIsError = true;
    return c;
  }

  platform::http::test::FakeServer server;
  std::shared_ptr<platform::rx::DispatchQueue> queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  std::shared_ptr<platform::rx::Scheduler> scheduler = platform::rx::SerialDispatchQueueScheduler::make(queue);
  std::shared_ptr<platform::http::HttpClient> client = std::make_shared<platform::http::HttpClientImpl>();
};

}  // namespace tavrine::backend_testing
