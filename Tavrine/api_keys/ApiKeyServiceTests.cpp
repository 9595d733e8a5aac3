/*
 * Runs the service against a fake server and checks the request it sends, the error each failure
 * becomes and the time limit. A test registers a canned answer for the path, takes a service from
 * the fixture and awaits the creation.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "Tavrine/api_keys/ApiKeyService.h"
#include "Tavrine/backend/BackendCallTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace api_key_service_tests {

using platform::http::test::CannedResponse;

constexpr const char* kPath = "/api/createapikey/v1";
// Export stands before import, so the request check also covers the order of the scopes.
const NewApiKey kKey{"org-1", "CI export", {ApiAccessScope::exportKeys, ApiAccessScope::importKeys}};

class ApiKeyServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<ApiKeyServiceImpl> service(BuildConfig config = BuildConfig::devDebug,
                                             std::optional<std::string> token = "id-token-1") {
    // Shared ownership is required: the service takes a weak pointer to itself, and without an
    // owner the creation would never answer.
    return std::make_shared<ApiKeyServiceImpl>(backend.call(config, token));
  }
  // The TavrineError the creation fails with.
  std::optional<TavrineError> failure(const std::shared_ptr<ApiKeyServiceImpl>& s) {
    // Three outcomes are told apart: a TavrineError is returned, another exception gives nullopt,
    // and a success is also recorded as a test failure. Callers assert on the result before
    // reading it.
    try {
      test::await(s->createApiKey(kKey));
    } catch (const TavrineError& e) {
      return e;
    } catch (...) {
      return std::nullopt;
    }
    ADD_FAILURE() << "the creation succeeded";
    return std::nullopt;
  }
  backend_testing::FakeBackend backend;
};

TEST_F(ApiKeyServiceTest, SendsTheBearerTokenAndWhatTheKeyIsBoundToAndReadsTheAnswer) {
  backend.server.on("POST", kPath, {201, R"({"publicKey":"pub","privateKey":"sec"})"});
  for (auto config : {BuildConfig::productionRelease, BuildConfig::devDebug}) {
    auto s = service(config);
    const auto answer = test::await(s->createApiKey(kKey));
    EXPECT_EQ(answer.completeKey(), "pub.sec");
    const auto request = backend.server.lastRequest();
    EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");
    EXPECT_FALSE(request.header("Access-Control-Allow-Origin"));
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Comparing parsed JSON ignores the order of the members but not that of the scopes.
    EXPECT_EQ(nlohmann::json::parse(request.body),
              (nlohmann::json{{"orgId", "org-1"}, {"name", "CI export"},
                              {"scopes", {"REQe2BXJtwrziGyldxlo", "xbbEwB2gXEaEi3Pia27C"}}}));
  }
}

TEST_F(ApiKeyServiceTest, FailuresMapToTheirCases) {
  using C = TavrineError::Case;
  struct Row {
    CannedResponse response;
    C expected;
    // Left empty where only the case is checked, not the text.
    std::optional<std::string> text;
  };
  // The backend's description ends with a full stop that the message lacks, so "m" is expected
  // back as "m.". The last row has a body that is no JSON and so takes the fallback error.
  const std::vector<Row> rows = {
      {{200, ""}, C::createApiKeyResponseWasEmpty, std::nullopt},
      {{401, R"({"errorNumber":7002,"errorCode":"x","errorMessage":"m"})"}, C::missingIdToken, "m."},
      {{401, R"({"errorNumber":7001,"errorCode":"x","errorMessage":"m"})"}, C::missingIdToken, "m."},
      {{500, R"({"errorNumber":7003,"errorCode":"y","errorMessage":"n"})"}, C::unexpectedErrorWhileCreatingApiKey,
       "n."},
      {{502, "Bad gateway", "text/plain"}, C::unexpectedErrorWhileCreatingApiKey, std::nullopt},
  };
  for (const auto& row : rows) {
    backend.server.on("POST", kPath, row.response);
    auto error = failure(service());
    ASSERT_TRUE(error) << row.response.body;
    EXPECT_EQ(error->errorCase(), row.expected) << row.response.body;
    if (row.text) {
      EXPECT_EQ(error->first(), row.text);
    }
  }
  // A pair without its private part fails in the decoder, whose own exception comes through; hence
  // any exception is accepted here.
  backend.server.on("POST", kPath, {200, R"({"publicKey":"pub"})"});
  EXPECT_ANY_THROW(test::await(service()->createApiKey(kKey)));
}

TEST_F(ApiKeyServiceTest, NothingIsSentWithoutATokenOrAKnownConfiguration) {
  auto signedOut = failure(service(BuildConfig::devDebug, std::nullopt));
  ASSERT_TRUE(signedOut);
  EXPECT_EQ(signedOut->errorCase(), TavrineError::Case::missingIdToken);
  EXPECT_EQ(signedOut->first(), "");
  auto unknown = failure(service(BuildConfig::unknown));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->errorCase(), TavrineError::Case::unexpectedError);
  // Both failures, no token and an unknown configuration, arise before a request leaves.
  EXPECT_EQ(backend.server.requestCount(), 0u);
}

TEST_F(ApiKeyServiceTest, AnAnswerAfterTheTimeLimitIsHandedOnForRevocation) {
  CannedResponse slow{200, R"({"publicKey":"late","privateKey":"sec"})"};
  // The answer takes 400 ms against a limit of 50, so the timer settles the call and the pair goes
  // to the handler about 350 ms later.
  slow.delay = std::chrono::milliseconds(400);
  backend.server.on("POST", kPath, slow);
  std::atomic<bool> revoked{false};
  std::string revokedKey;
  auto s = service();
  auto late = s->createApiKey(kKey, std::chrono::milliseconds(50), [&](const CreateApiKeyResponse& answer) {
    // The key is written before the atomic flag is set, so the test thread may read the string
    // once it has seen the flag.
    revokedKey = answer.publicKey;
    revoked = true;
  });
  try {
    test::await(late);
    ADD_FAILURE() << "the creation did not time out";
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::unexpectedErrorWhileCreatingApiKey);
  }
  // Waits for up to 100 times 20 ms, two seconds in all, and stops early once the handler has run.
  for (int i = 0; i < 100 && !revoked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(revoked);
  EXPECT_EQ(revokedKey, "late");
  const auto record = revokedKeyRecord({"late", "sec"}, "o1", "u1");
  EXPECT_TRUE(record.isRevoked);
  EXPECT_EQ(record.id, "late");
}

}  // namespace api_key_service_tests
}  // namespace tavrine
