#include "platform/remote/ServerSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/fs/Folders.h"
#include "testsupport/TestSupport.h"

namespace {

// The words configuredServer throws with; empty when it did not throw.
std::string refusal() {
  try {
    platform::remote::configuredServer();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The team server's CA file, named by TAVRINE_SERVER_CA or by server.json,
// and server.json itself: a pipe, a device or a file past the cap is
// refused in words naming it, never waited on or read without end.
TEST(ServerSettings, TheCaFileAndTheSettingsAreReadOnlyAsPlainFilesOfASize) {
  const auto dir = tavrine::test::makeTempDir("server-ca");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  tavrine::test::writeFile(dir / "huge.pem", std::string((1 << 20) + 1, 'x'));
  tavrine::test::writeFile(dir / "ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const struct {
    std::string file;
    const char* said;  // null: read
  } rows[] = {{(dir / "pipe").string(), "no plain file"},
              {"/dev/zero", "no plain file"},
              {dir.string(), "no plain file"},
              {(dir / "huge.pem").string(), "larger than 1 MB"},
              {(dir / "missing.pem").string(), "No such file"},
              {(dir / "ca.pem").string(), nullptr}};
  const auto settings = platform::fs::dataDir() / "server.json";
  for (const bool inSettings : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.file + (inSettings ? " in server.json" : " in TAVRINE_SERVER_CA"));
      if (inSettings) {
        tavrine::test::writeFile(settings, R"({"address": "127.0.0.1:1", "caCertificate": ")" + row.file + "\"}");
      } else {
        ::setenv("TAVRINE_SERVER", "127.0.0.1:1", 1);
        ::setenv("TAVRINE_SERVER_CA", row.file.c_str(), 1);
      }
      const std::string said = refusal();
      if (row.said) {
        EXPECT_NE(said.find("the team server's CA certificate " + row.file), std::string::npos) << said;
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
      } else {
        EXPECT_EQ(said, "");
        EXPECT_EQ(platform::remote::configuredServer()->caCertificatePem, "-----BEGIN CERTIFICATE-----\n");
      }
      ::unsetenv("TAVRINE_SERVER");
      ::unsetenv("TAVRINE_SERVER_CA");
    }
  }
  // server.json itself a pipe: refused; gone: no team server.
  std::filesystem::remove(settings);
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  EXPECT_NE(refusal().find("the team server's settings " + settings.string() + ": it is no plain file"),
            std::string::npos)
      << refusal();
  std::filesystem::remove(settings);
  EXPECT_FALSE(platform::remote::configuredServer().has_value());
}

}  // namespace
