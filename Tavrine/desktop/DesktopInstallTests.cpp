// The program installed as make install does, into a folder of its own with
// private XDG folders: its entry and metainfo pass the desktop's validators,
// the icon is there in every size, an e-mailed link opened with xdg-open
// (under a private session bus) reaches the program, which applies it; and
// the uninstall takes it all away again.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/identity/Account.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/MessageOutbox.h"
#include "testsupport/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kId = "io.tavrine.Tavrine";

// A command run with `env` (NAME=value each), its output (both streams) in a pipe.
struct Command {
  pid_t pid = -1;
  int out = -1;
  std::string output;
  Command(const std::vector<std::string>& command, const std::vector<std::string>& env) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = command, vars = env;
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& v : vars) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    EXPECT_EQ(::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0) << command[0];
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out = fds[0];
  }
  ~Command() { ::close(out); }
  // Reads until `text` shows, the output ends or a minute passed.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, std::size_t(n));
    }
    return output.find(text) != std::string::npos;
  }
  // The command's own exit status (what it started may hold the pipe on).
  int status() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The whole output and the exit status, for a command that starts nothing.
  int finish() {
    waitFor("\x01never");
    return status();
  }
};

// The width and height a PNG file's header states.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file) {
  const std::string bytes = tavrine::test::readFile(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto at = [&](std::size_t i) {
    return std::uint32_t(std::uint8_t(bytes[i])) << 24 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[i + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[i + 3]));
  };
  return {at(16), at(20)};
}

// The processes running `program`.
std::vector<pid_t> processesOf(const fs::path& program) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == program) found.push_back(pid_t(std::stol(name)));
  }
  return found;
}

// Whether process `pid` has ended: gone, or a zombie each thread of which
// has ended too (the first thread is a zombie while the others still run,
// holding its files).
bool ended(pid_t pid) {
  std::error_code ec;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());  // "" once gone
    const auto close = text.rfind(") ");
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X')
      return false;
  }
  return true;
}

TEST(DesktopInstall, InstallsAnEntryThatOpensTheProgramsLinksAndUninstallsWhole) {
  for (const char* tool : {"desktop-file-validate", "appstreamcli", "xdg-open", "xdg-mime", "update-desktop-database",
                           "dbus-run-session"})
    if (!tavrine::test::haveTool(tool)) return;
  // Outside the tests' data folder, whose modes a start makes private.
  std::string made = (fs::temp_directory_path() / "tavrine-install-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const fs::path root = made;
  struct Removed {
    fs::path root;
    ~Removed() {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  } removed{root};
  const fs::path prefix = root / "prefix", data = root / "data", runtime = root / "runtime";
  for (const auto& folder : {prefix, data, runtime, root / "home", root / "config", root / "no-system"})
    fs::create_directories(folder);
  fs::permissions(runtime, fs::perms::owner_all);
  // Only this install's entry is found, and only these folders' choices are read or written.
  const std::vector<std::string> env = {"PATH=" + std::string(std::getenv("PATH")),
                                        "HOME=" + (root / "home").string(),
                                        "XDG_CONFIG_HOME=" + (root / "config").string(),
                                        "XDG_DATA_HOME=" + (prefix / "share").string(),
                                        "XDG_DATA_DIRS=" + (root / "no-system").string(),
                                        "XDG_RUNTIME_DIR=" + runtime.string(),
                                        "TAVRINE_DATA_DIR=" + data.string(),
                                        "QT_QPA_PLATFORM=offscreen",
                                        // xdg-open hands links to a handler only where a display is named.
                                        "WAYLAND_DISPLAY=tavrine-test-no-display"};

  Command install({TAVRINE_CMAKE, "--install", TAVRINE_BUILD_DIR, "--prefix", prefix.string()}, env);
  ASSERT_EQ(install.finish(), 0) << install.output;
  const fs::path entry = prefix / "share/applications" / (kId + ".desktop");
  const fs::path metainfo = prefix / "share/metainfo" / (kId + ".metainfo.xml");
  for (const auto& file : {prefix / "lib/tavrine/Tavrine", prefix / "lib/tavrine/tavrine-start",
                           prefix / "lib/tavrine/plugins/libVondrelashire.so", prefix / "lib/tavrine/resources/settings.conf",
                           prefix / "share/icons/hicolor/scalable/apps" / (kId + ".svg"), entry, metainfo})
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const auto png = prefix / "share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                     (kId + ".png");
    EXPECT_EQ(pngSize(png), std::make_pair(std::uint32_t(size), std::uint32_t(size))) << png;
  }
  const std::string text = tavrine::test::readFile(entry);
  for (const std::string& line : std::vector<std::string>{"Exec=" + (prefix / "lib/tavrine/tavrine-start").string() + " %u",
                                                          "MimeType=x-scheme-handler/tavrine;", "Icon=" + kId,
                                                          "StartupWMClass=Tavrine"})
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << text;
  Command entryChecked({"desktop-file-validate", entry.string()}, env);
  EXPECT_EQ(entryChecked.finish(), 0) << entryChecked.output;
  Command metainfoChecked({"appstreamcli", "validate", "--no-net", "--strict", metainfo.string()}, env);
  EXPECT_EQ(metainfoChecked.finish(), 0) << metainfoChecked.output;
  Command handler({"xdg-mime", "query", "default", "x-scheme-handler/tavrine"}, env);
  EXPECT_EQ(handler.finish(), 0);
  EXPECT_EQ(handler.output, kId + ".desktop\n");

  // An account of this computer's with its verification e-mailed.
  std::string link;
  const std::string saved = std::getenv("TAVRINE_DATA_DIR");
  ::setenv("TAVRINE_DATA_DIR", data.c_str(), 1);
  {
    platform::identity::EmbeddedIdentityService identity;
    const auto grant = identity.createAccount("ada@example.com", "a-long-password-1");
    identity.sendEmailVerification(grant.idToken);
    for (const auto& message : platform::identity::FolderMessageOutbox(data / "identity/outbox").messages())
      if (message.kind == platform::identity::OutboxMessage::Kind::verifyEmail) link = message.link;
  }
  ::setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);
  ASSERT_EQ(link.rfind("tavrine://identity/action?", 0), 0u) << link;

  // The link as a mail program opens it: xdg-open ends once the starter
  // handed it on, and the program it started applies it.
  Command opened({"dbus-run-session", "--", "xdg-open", link}, env);
  EXPECT_EQ(opened.status(), 0);
  const bool applied = opened.waitFor("the e-mailed link was applied");
  const fs::path program = prefix / "lib/tavrine/Tavrine";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (processesOf(program).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto running = processesOf(program);
  for (const pid_t pid : running) {
    const std::string commandLine = tavrine::test::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    EXPECT_EQ(commandLine.find("tavrine://"), std::string::npos) << commandLine;
    ::kill(pid, SIGTERM);
  }
  EXPECT_EQ(running.size(), 1u);
  for (const pid_t pid : running)
    while (!ended(pid) && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(applied) << opened.output;
  // The installed program finds its plug-in and resources beside it.
  EXPECT_NE(opened.output.find("plug-in loaded: Vondrelashire"), std::string::npos) << opened.output;
  EXPECT_EQ(opened.output.find(link.substr(link.find("oobCode="))), std::string::npos) << "the code was logged";
  ::setenv("TAVRINE_DATA_DIR", data.c_str(), 1);
  {
    platform::identity::EmbeddedIdentityService identity;
    const auto grant = identity.signInWithCredential(
        platform::identity::Credential::emailPassword("ada@example.com", "a-long-password-1"));
    EXPECT_TRUE(grant.account.emailVerified);
  }
  ::setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);

  Command uninstall({TAVRINE_CMAKE, "-DPREFIX=" + prefix.string(), "-P", TAVRINE_UNINSTALL_SCRIPT}, env);
  ASSERT_EQ(uninstall.finish(), 0) << uninstall.output;
  for (const auto& file : fs::recursive_directory_iterator(prefix))
    EXPECT_FALSE(file.is_regular_file() && file.path().filename() != "mimeinfo.cache") << file.path();
  EXPECT_FALSE(fs::exists(prefix / "lib/tavrine"));
  Command noHandler({"xdg-mime", "query", "default", "x-scheme-handler/tavrine"}, env);
  noHandler.finish();
  EXPECT_EQ(noHandler.output, "");
}

}  // namespace
