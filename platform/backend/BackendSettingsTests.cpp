/*
 * These tests pin down what the settings parser accepts, refuses and fills in by default, and when
 * the loader agrees to read a file from disk. Parsing is tested on strings alone; loading is
 * tested on one temporary file whose mode changes between calls.
 */
#include <sys/stat.h>

#include <fstream>
#include <gtest/gtest.h>

#include "platform/backend/BackendSettings.h"
#include "testsupport/TestSupport.h"

namespace platform::backend {
namespace {

TEST(BackendSettings, ReadsEachProviderAndKeepsDefaultsForWhatIsNotSet) {
  auto s = parseBackendSettings(R"({"deepl": {"authKey": "k1", "url": "https://api-free.example/"},
                                    "chat": {"apiKey": "k2", "model": "small"}, "providerTimeoutSeconds": 5,
                                    "orderSettlingSeconds": 120})");
  EXPECT_EQ(s.deepl.authKey, "k1");
  // The trailing slash given above is expected to be gone.
  EXPECT_EQ(s.deepl.url, "https://api-free.example");
  EXPECT_EQ(s.chat.model, "small");
  EXPECT_EQ(s.providerTimeout, std::chrono::seconds(5));
  EXPECT_EQ(s.orderSettlingTime, std::chrono::seconds(120));
  // Without the key the settling time is 15 minutes, so the 120 seconds above came from the input.
  EXPECT_EQ(parseBackendSettings("{}").orderSettlingTime, std::chrono::minutes(15));
  EXPECT_TRUE(s.google.apiKey.empty());
  EXPECT_EQ(s.deepl.maxTextsPerRequest, 50u);
}

TEST(BackendSettings, RefusesWhatWouldSendASecretInTheClearOrIsMalformed) {
  // The localhost.evil case requires the whole host name to be compared: a prefix match on
  // "localhost" would let plain http through to a foreign host. Zero texts per request and a
  // negative time are well-typed but out of range.
  for (const char* bad : {R"({"deepl": {"url": "http://translate.example"}})", R"({"deepl": {"authKey": 5}})",
                          R"({"deepl": "key"})", "[1]", "not json", R"({"deepl": {"url": "http://localhost.evil"}})",
                          R"({"google": {"maxTextsPerRequest": 0}})", R"({"orderSettlingSeconds": -1})"}) {
    EXPECT_THROW(parseBackendSettings(bad), BackendSettingsError) << bad;
  }
  // Plain http is accepted for a loopback address, even with a port.
  EXPECT_NO_THROW(parseBackendSettings(R"({"deepl": {"url": "http://127.0.0.1:8080"}})"));
}

TEST(BackendSettings, TheFileIsReadOnlyWhenOnlyItsOwnerCanReachIt) {
  const auto dir = tavrine::test::makeTempDir("backend-settings");
  const auto file = dir / "backend.json";
  EXPECT_TRUE(loadBackendSettings(file).deepl.authKey.empty()) << "no file: nothing configured";
  // The stream is a temporary, so the file is flushed and closed before its mode is changed and it
  // is read.
  std::ofstream(file) << R"({"deepl": {"authKey": "secret"}})";
  ::chmod(file.c_str(), 0644);
  EXPECT_THROW(loadBackendSettings(file), BackendSettingsError);
  ::chmod(file.c_str(), 0660);
  // 0660 gives others nothing, so this refusal comes from the group's access alone.
  EXPECT_THROW(loadBackendSettings(file), BackendSettingsError);
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(loadBackendSettings(file).deepl.authKey, "secret");
}

}  // namespace
}  // namespace platform::backend
