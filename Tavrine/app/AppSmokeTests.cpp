// Starts the real program offscreen and reads what it logs.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "testsupport/TestSupport.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;
};

RunResult runProgram(const std::filesystem::path& binary, const std::string& args) {
  std::string cmd = "QT_QPA_PLATFORM=offscreen '" + binary.string() + "' " + args + " 2>&1";
  RunResult r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
  int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(AppSmoke, ShowsMainWindowLoadsPluginAndQuits) {
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 100");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("plug-in loaded: Vondrelashire"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("main window shown: tavrine"), std::string::npos) << r.output;
  // The welcome screen on a first run, the home screen with a stored session.
  EXPECT_TRUE(r.output.find("taking user to welcome") != std::string::npos ||
              r.output.find("taking user to home") != std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("quit cleanly"), std::string::npos) << r.output;
}

TEST(AppSmoke, MissingPluginIsAWarningNotACrash) {
  // A copy of the program in a folder without a plugins/ folder beside it.
  auto dir = tavrine::test::makeTempDir("app");
  auto copy = dir / "Tavrine";
  std::filesystem::copy_file(TAVRINE_APP_BINARY, copy);
  auto r = runProgram(copy, "--quit-after 50");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("plug-in not loaded"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("main window shown: tavrine"), std::string::npos) << r.output;
}

TEST(AppSmoke, ScreenshotOfTheWindow) {
  // The program's own window, kept with the other screenshots when they are collected.
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  if (dir) std::filesystem::create_directories(dir);
  auto shot = dir ? std::filesystem::path(dir) / "main-window-program.png"
                  : tavrine::test::makeTempDir("shot") / "window.png";
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 100 --screenshot '" + shot.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
}

}  // namespace
