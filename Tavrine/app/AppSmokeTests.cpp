// Starts the real program offscreen and reads what it logs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Tavrine/shared/BuildSettings.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/StoreRepair.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/identity/EmbeddedIdentityService.h"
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
  EXPECT_NE(r.output.find("main window shown: Tavrine"), std::string::npos) << r.output;
  // The welcome screen on a first run, the home screen with a stored session.
  EXPECT_TRUE(r.output.find("taking user to welcome") != std::string::npos ||
              r.output.find("taking user to home") != std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("quit cleanly"), std::string::npos) << r.output;
}

// The Git wizard's link to the GitHub app's installation page comes with the program, as settings.
TEST(AppSmoke, TheProgramShipsTheGitHubAppsPagesAsSettings) {
  std::ifstream in(std::filesystem::path(TAVRINE_APP_BINARY).parent_path() / "resources" / "settings.conf");
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"production.gitAppInstallationPage = https://", "development.gitAppInstallationPage = https://",
                           "gitAppHelpArticle = https://"})
    EXPECT_NE(shipped.find(line), std::string::npos) << line;
  // The tests have the same file beside them; the environment still overrides it.
  using tavrine::BuildSettings;
  const std::string page = BuildSettings::value("production.gitAppInstallationPage").value_or("");
  EXPECT_EQ(page.rfind("https://", 0), 0u) << page;
  const std::string env = BuildSettings::environmentName("production.gitAppInstallationPage");
  setenv(env.c_str(), "https://git.example/apps/other", 1);
  EXPECT_EQ(BuildSettings::value("production.gitAppInstallationPage"), "https://git.example/apps/other");
  unsetenv(env.c_str());
  EXPECT_FALSE(BuildSettings::value("production.noSuchSetting"));
}

// A plug-in missing or refused is a warning, not a crash, and the log line says why.
TEST(AppSmoke, APluginNotLoadedIsAWarningThatSaysWhy) {
  const struct {
    const char* name;
    bool shipped;
    std::filesystem::perms perms;
    const char* why;
  } rows[] = {
      {"missing", false, std::filesystem::perms::none, "(there is none at "},
      {"writable by others", true, std::filesystem::perms(0666), "can be changed by other users than its owner)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy of the program, with or without a plugins/ folder beside it,
    // outside the data folder (whose modes the start tightens).
    char made[] = "/tmp/tavrine-plugin-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::filesystem::path dir = made;
    struct Removed {
      std::filesystem::path dir;
      ~Removed() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      }
    } removed{dir};
    auto copy = dir / "Tavrine";
    std::filesystem::copy_file(TAVRINE_APP_BINARY, copy);
    if (row.shipped) {
      std::filesystem::create_directory(dir / "plugins");
      const auto plugin = dir / "plugins" / std::filesystem::path(TAVRINE_PLUGIN_FILE).filename();
      std::filesystem::copy_file(TAVRINE_PLUGIN_FILE, plugin);
      std::filesystem::permissions(plugin, row.perms);
    }
    auto r = runProgram(copy, "--quit-after 50");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto line = r.output.find("plug-in not loaded (");
    ASSERT_NE(line, std::string::npos) << r.output;
    const std::string said = r.output.substr(line, r.output.find('\n', line) - line);
    EXPECT_NE(said.find(row.why), std::string::npos) << said;
    EXPECT_NE(said.find(", the toolbar has no search item"), std::string::npos) << said;
    EXPECT_NE(r.output.find("main window shown: Tavrine"), std::string::npos) << r.output;
  }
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

// The tests' own data folder (each test gets a fresh one), with the
// program's stores made by a first run.
std::filesystem::path dataFolderWithStores() {
  auto first = runProgram(TAVRINE_APP_BINARY, "--quit-after 50");
  EXPECT_EQ(first.exitCode, 0) << first.output;
  return std::getenv("TAVRINE_DATA_DIR");
}

std::string screenshotPath(const std::string& name) {
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  if (dir) std::filesystem::create_directories(dir);
  return (dir ? std::filesystem::path(dir) : tavrine::test::makeTempDir("shot")) / name;
}

// A store's files and their bytes, but for the lock and leveldb's own log.
std::map<std::string, std::string> storeFiles(const std::filesystem::path& store) {
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::directory_iterator(store)) {
    auto name = e.path().filename().string();
    if (name != "LOCK" && name.rfind("LOG", 0) != 0) files[name] = tavrine::test::readFile(e.path());
  }
  return files;
}

// The program started in the background, its output read as it comes.
struct Running {
  pid_t pid = -1;
  int out = -1;
  std::string output;
  explicit Running(const std::string& args) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string shell = "/bin/sh", c = "-c",
                command = "QT_QPA_PLATFORM=offscreen exec '" + std::string(TAVRINE_APP_BINARY) + "' " + args;
    char* argv[] = {shell.data(), c.data(), command.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out = fds[0];
  }
  // Reads until `text` shows, the output ends or half a minute passed.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, size_t(n));
    }
    return output.find(text) != std::string::npos;
  }
  // Its exit status, once it ended (-1: it did not end of itself).
  int wait() {
    waitFor("\x01never");
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Running() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(out);
  }
};

// The newest log of a store.
std::filesystem::path newestLogOf(const std::filesystem::path& store) {
  std::filesystem::path log;
  for (auto& e : std::filesystem::directory_iterator(store))
    if (e.path().extension() == ".log" && (log.empty() || e.path().filename() > log.filename())) log = e.path();
  return log;
}

// A bit of the first record of the store's newest log flipped (the record
// naming the store's kind): a saved change damaged. Returns the log.
std::filesystem::path damageTheFirstRecordOfTheNewestLog(const std::filesystem::path& store) {
  const auto log = newestLogOf(store);
  std::string bytes = tavrine::test::readFile(log);
  EXPECT_GT(bytes.size(), 60u) << log;
  if (bytes.size() > 10) bytes[10] = char(bytes[10] ^ 0x08);
  tavrine::test::writeFile(log, bytes);
  return log;
}

// Two starts on one damaged data folder: only the first offers the repair
// (it holds the data folder from before its offer); the second says Tavrine
// is running and changes nothing. A --repair-store beside a running
// program is refused the same way.
TEST(AppSmoke, OnlyOneStartOffersTheRepairOfADamagedDataFolder) {
  auto data = dataFolderWithStores();
  const auto store = data / "docdb" / "cache";
  damageTheFirstRecordOfTheNewestLog(store);
  const auto before = storeFiles(store);
  {
    Running first("--quit-after 60000");  // ended below, in its offer
    ASSERT_TRUE(first.waitFor("Repair first keeps a copy")) << first.output;
    for (const std::string& args : {std::string("--quit-after 100"),
                                    "--quit-after 100 --repair-store '" + store.string() + "'"}) {
      auto second = runProgram(TAVRINE_APP_BINARY, args);
      EXPECT_EQ(second.exitCode, 2) << second.output;
      EXPECT_NE(second.output.find("Tavrine is already running with this data folder"), std::string::npos)
          << second.output;
      EXPECT_EQ(second.output.find("Repair first keeps a copy"), std::string::npos) << second.output;
    }
  }
  EXPECT_TRUE(storeFiles(store) == before) << "the store's files changed";
  for (auto& e : std::filesystem::directory_iterator(data / "docdb"))
    EXPECT_EQ(e.path().filename().string().find("-damaged-"), std::string::npos) << e.path();
}

// A damaged table block in each store, met by the start's reads (the
// accounts' are all read at start): the start offers its repair naming the
// store and the file, as it does for a damaged log. (Blocks no read of the
// start meets are found by the check of every table block after it.)
TEST(AppSmoke, ADamagedTableBlockOfEachStoreOffersItsRepair) {
  const std::string testsData = std::getenv("TAVRINE_DATA_DIR");
  for (const char* name : {"docdb/cache", "identity/accounts", "docdb/backend"}) {
    SCOPED_TRACE(name);
    // A data folder of its own for each store.
    const auto data = std::filesystem::path(testsData) / std::filesystem::path(name).filename();
    std::filesystem::create_directories(data);
    setenv("TAVRINE_DATA_DIR", data.c_str(), 1);
    dataFolderWithStores();
    auto again = runProgram(TAVRINE_APP_BINARY, "--quit-after 50");  // each store's log into a table
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto store = data / name;
    std::filesystem::path table;
    for (auto& e : std::filesystem::directory_iterator(store))
      if (e.path().extension() == ".ldb" && (table.empty() || e.file_size() > std::filesystem::file_size(table)))
        table = e.path();
    ASSERT_FALSE(table.empty());
    std::string bytes = tavrine::test::readFile(table);
    ASSERT_GT(bytes.size(), 40u);
    std::fill_n(bytes.begin() + 10, 4, '\0');  // in the first block
    tavrine::test::writeFile(table, bytes);
    const auto shot = screenshotPath(std::string("startup-damaged-table-") + store.filename().string() + ".png");
    auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 200 --screenshot '" + shot + "'");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    for (const std::string& part : std::vector<std::string>{"Tavrine cannot open its data: a file of it is damaged",
                                                            "The damaged file is " + table.string(),
                                                            "Repair first keeps a copy of " + store.string(),
                                                            "the damaged data was left as it is"})
      EXPECT_NE(r.output.find(part), std::string::npos) << part << " in " << r.output;
    EXPECT_EQ(r.output.find("keep a copy of it before you try to mend it"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("main window shown"), std::string::npos) << r.output;
    // The document stores' words name the data folder, not the folder of the stores in it.
    if (std::string(name).starts_with("docdb/")) {
      EXPECT_NE(r.output.find("(the data folder is " + data.string() + ")"), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find("(the data folder is " + (data / "docdb").string() + ")"), std::string::npos) << r.output;
    }
    // The store opened before its read failed: only the damaged file is sure to be as it was.
    EXPECT_EQ(tavrine::test::readFile(table), bytes) << "the damaged file changed";
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
  }
  setenv("TAVRINE_DATA_DIR", testsData.c_str(), 1);
}

// A damaged block of the backend that no read of the start meets: the start
// goes on, and the check of every table block after it finds the block and
// names it (the banner then offers its repair).
TEST(AppSmoke, ADamagedTableBlockNoReadMeetsIsFoundAfterTheStart) {
  const auto data = dataFolderWithStores();
  const auto store = data / "docdb" / "backend";
  {
    auto backend = platform::docdb::EmbeddedBackend::open(store);
    auto db = platform::docdb::Database::open({tavrine::test::makeTempDir("other-cache") / "cache", backend});
    auto batch = db->batch();
    for (int i = 0; i < 300; ++i)
      batch.setData(db->document("archive/a" + std::to_string(1000 + i)), {{"i", i}, {"pad", std::string(400, 'x')}});
    std::promise<bool> committed;
    batch.commit([&](const platform::docdb::Status& s) { committed.set_value(s.ok()); });
    ASSERT_TRUE(committed.get_future().get());
  }
  platform::docdb::EmbeddedBackend::open(store).reset();  // the log into a table
  std::filesystem::path table;
  for (auto& e : std::filesystem::directory_iterator(store))
    if (e.path().extension() == ".ldb" && (table.empty() || e.file_size() > std::filesystem::file_size(table)))
      table = e.path();
  ASSERT_FALSE(table.empty());
  std::string bytes = tavrine::test::readFile(table);
  ASSERT_GT(bytes.size(), 60'000u);
  std::fill_n(bytes.begin() + long(bytes.size() / 2), 4, '\0');
  tavrine::test::writeFile(table, bytes);
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 1000");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("main window shown"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("a damaged block was found in " + table.filename().string() + " of the document store at " +
                          store.string()),
            std::string::npos)
      << r.output;
}

TEST(AppSmoke, AStartOnAStoreAnotherProcessHoldsSaysTavrineIsRunning) {
  auto data = dataFolderWithStores();
  // The stores' locks held as a running Tavrine holds them.
  std::vector<int> held;
  for (const char* store : {"docdb/backend", "docdb/cache"}) {
    int fd = ::open((data / store / "LOCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
    held.push_back(fd);
  }
  const auto shot = screenshotPath("startup-already-running.png");
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 200 --screenshot '" + shot + "'");
  for (int fd : held) ::close(fd);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("Tavrine is already running with this data folder"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(data.string()), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("main window shown"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("corrupt"), std::string::npos) << r.output;
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
  // Nothing was harmed: the next start opens the data.
  auto again = runProgram(TAVRINE_APP_BINARY, "--quit-after 50");
  EXPECT_EQ(again.exitCode, 0) << again.output;
}

TEST(AppSmoke, AStoreWithoutItsCurrentFileIsExplainedAndLeftAsItIs) {
  auto data = dataFolderWithStores();
  const auto store = data / "docdb" / "backend";
  std::filesystem::remove(store / "CURRENT");
  const auto before = storeFiles(store);
  const auto shot = screenshotPath("startup-data-cannot-be-opened.png");
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 200 --screenshot '" + shot + "'");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  for (const std::string& part : std::vector<std::string>{"Tavrine cannot open its data", "no CURRENT file",
                                                          store.string(), "Repair first keeps a copy",
                                                          "the damaged data was left as it is"})
    EXPECT_NE(r.output.find(part), std::string::npos) << part << " in " << r.output;
  EXPECT_EQ(r.output.find("main window shown"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("corrupt"), std::string::npos) << r.output;
  EXPECT_TRUE(storeFiles(store) == before) << "the store's files changed";
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
}

// A damaged record of saved changes in the cache's log: the start names the
// file and offers its repair; quitting leaves every file as it was.
TEST(AppSmoke, ADamagedLogOfSavedChangesOffersARepairAndNamesTheFile) {
  auto data = dataFolderWithStores();
  const auto store = data / "docdb" / "cache";
  std::filesystem::path log;
  for (auto& e : std::filesystem::directory_iterator(store))
    if (e.path().extension() == ".log" && (log.empty() || e.path().filename() > log.filename())) log = e.path();
  ASSERT_FALSE(log.empty());
  std::string bytes = tavrine::test::readFile(log);
  ASSERT_GT(bytes.size(), 60u);
  bytes[10] = char(bytes[10] ^ 0x08);  // inside the first record, which names the store's kind
  tavrine::test::writeFile(log, bytes);
  const auto before = storeFiles(store);
  const auto shot = screenshotPath("startup-store-repair-offer.png");
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 200 --screenshot '" + shot + "'");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  for (const std::string& part :
       std::vector<std::string>{"a file of it is damaged", "is corrupt: in ",
                                (store / log.filename()).string(), "Repair first keeps a copy",
                                "the damaged data was left as it is"})
    EXPECT_NE(r.output.find(part), std::string::npos) << part << " in " << r.output;
  EXPECT_EQ(r.output.find("main window shown"), std::string::npos) << r.output;
  EXPECT_TRUE(storeFiles(store) == before) << "the store's files changed";
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
}

// A repair of the cache cut short after its moves (Tavrine killed before it
// told its outcome): the next start finishes it and says what it saved and
// what it could not, and where the copy is; the start after says nothing.
TEST(AppSmoke, ARepairCutShortIsFinishedByTheNextStartWhichSaysWhatWasLost) {
  auto data = dataFolderWithStores();
  const auto store = data / "docdb" / "cache";
  const auto log = damageTheFirstRecordOfTheNewestLog(store);
  struct CutHere {};
  platform::docdb::setRepairStepHookForTests([](const char* step) {
    if (std::string(step) == "moved in") throw CutHere{};
  });
  EXPECT_THROW(platform::docdb::repairStore({store, "cache", ""}), CutHere);
  platform::docdb::setRepairStepHookForTests(nullptr);
  ASSERT_TRUE(std::filesystem::exists(data / "docdb" / "cache.repair"));
  // (The box's picture is the start-up tests' store-repair-finished-at-start.png.)
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 200");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const std::string& part : std::vector<std::string>{
           "A repair of the data that was cut short was finished, but not all of it could be saved",
           "Tavrine stopped while it repaired the store at " + store.string(), "These could not be saved",
           log.filename().string(), "The folder as it was is kept at " + (data / "docdb" / "cache-damaged-").string(),
           "main window shown"})
    EXPECT_NE(r.output.find(part), std::string::npos) << part << " in " << r.output;
  EXPECT_FALSE(std::filesystem::exists(data / "docdb" / "cache.repair"));
  auto again = runProgram(TAVRINE_APP_BINARY, "--quit-after 50");
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(again.output.find("cut short"), std::string::npos) << again.output;
}

// A relative TAVRINE_DATA_DIR is the folder below the one Tavrine starts in, named in full.
TEST(AppSmoke, ARelativeDataFolderIsTakenFromTheFolderTavrineStartsIn) {
  const auto base = tavrine::test::makeTempDir("relative-data");
  const std::string saved = std::getenv("TAVRINE_DATA_DIR");
  const auto was = std::filesystem::current_path();
  setenv("TAVRINE_DATA_DIR", "here/data", 1);
  std::filesystem::current_path(base);
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 50");
  std::filesystem::current_path(was);
  setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("the data folder is " + (base / "here" / "data").string()), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::is_directory(base / "here" / "data" / "docdb" / "cache")) << r.output;
}

// The accounts of this machine, damaged: a zeroed byte in the log that holds
// an account, or no CURRENT file. The start names the store and the file and
// offers their repair; quitting leaves every file as it was, and the account
// is still there, not taken for a new empty store.
TEST(AppSmoke, ADamagedAccountsStoreOffersARepairAndKeepsTheAccount) {
  const auto data = dataFolderWithStores();
  const auto store = data / "identity" / "accounts";
  for (const bool noCurrent : {false, true}) {
    SCOPED_TRACE(noCurrent ? "no CURRENT file" : "a zeroed byte in the log");
    std::filesystem::remove_all(store);
    platform::identity::EmbeddedIdentityOptions options;
    options.folder = data / "identity";
    options.hashCost = platform::identity::PasswordHashCost::minimum();
    std::string uid;
    {
      platform::identity::EmbeddedIdentityService service(options);
      uid = service.createAccount("ada@example.com", "correct horse").account.uid;
    }
    std::filesystem::path damaged = store / "CURRENT";
    if (noCurrent) {
      std::filesystem::remove(damaged);
    } else {
      for (auto& e : std::filesystem::directory_iterator(store))
        if (e.path().extension() == ".log" && (damaged.filename() == "CURRENT" || e.path() > damaged)) damaged = e.path();
      std::string bytes = tavrine::test::readFile(damaged);
      ASSERT_GT(bytes.size(), 200u);
      size_t at = bytes.size() - 40;  // inside the account's batch, the log's last record
      while (at > 0 && bytes[at] == '\0') --at;
      bytes[at] = '\0';
      tavrine::test::writeFile(damaged, bytes);
    }
    const auto before = storeFiles(store);
    const auto shot = screenshotPath(noCurrent ? "startup-accounts-no-current.png" : "startup-accounts-repair-offer.png");
    auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 200 --screenshot '" + shot + "'");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    for (const std::string& part :
         std::vector<std::string>{"Tavrine cannot open its data: a file of it is damaged", store.string(),
                                  damaged.string(), "Repair first keeps a copy", "the damaged data was left as it is"})
      EXPECT_NE(r.output.find(part), std::string::npos) << part << " in " << r.output;
    EXPECT_EQ(r.output.find("main window shown"), std::string::npos) << r.output;
    EXPECT_TRUE(storeFiles(store) == before) << "the store's files changed";
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
    // Repaired, the account signs in as before.
    platform::docdb::RepairOutcome outcome;
    try {
      platform::identity::checkAccountsStore(data / "identity");
      ADD_FAILURE() << "opened";
    } catch (const platform::docdb::DamagedStoreError& e) {
      outcome = platform::docdb::repairStore(e.damage());
    }
    if (noCurrent) {
      EXPECT_TRUE(outcome.lost.empty()) << ::testing::PrintToString(outcome.lost);
      platform::identity::EmbeddedIdentityService service(options);
      EXPECT_EQ(service.signInWithCredential(platform::identity::Credential::emailPassword("ada@example.com",
                                                                                          "correct horse"))
                    .account.uid,
                uid);
    } else {
      ASSERT_FALSE(outcome.lost.empty());
      EXPECT_NE(outcome.lost[0].find(damaged.filename().string()), std::string::npos) << outcome.lost[0];
    }
  }
}

// The banner's Repair starts Tavrine again on the store a read found damaged:
// the start offers its repair before it opens the data; a folder that is
// not a store of the data folder is not repaired, and the start goes on.
TEST(AppSmoke, ARepairAskedForByTheBannerIsOfferedFirstAndOnlyForTheDatasStores) {
  const auto data = dataFolderWithStores();
  const auto store = data / "docdb" / "backend";
  const auto before = storeFiles(store);
  const auto shot = screenshotPath("startup-repair-asked-by-banner.png");
  auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 200 --screenshot '" + shot + "' --repair-store '" +
                                              store.string() + "' --repair-file 000005.ldb");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  for (const std::string& part : std::vector<std::string>{"a read found a damaged block in 000005.ldb",
                                                          store.string(), "Repair first keeps a copy",
                                                          "the damaged data was left as it is"})
    EXPECT_NE(r.output.find(part), std::string::npos) << part << " in " << r.output;
  EXPECT_EQ(r.output.find("main window shown"), std::string::npos) << r.output;
  EXPECT_TRUE(storeFiles(store) == before) << "the store's files changed";
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
  auto other = runProgram(TAVRINE_APP_BINARY, "--quit-after 50 --repair-store /etc");
  EXPECT_EQ(other.exitCode, 0) << other.output;
  EXPECT_NE(other.output.find("not a store of the data folder, not repaired: /etc"), std::string::npos)
      << other.output;
  EXPECT_NE(other.output.find("main window shown"), std::string::npos) << other.output;
}

// The socket later starts reach Tavrine through lies in the data folder and
// goes with an end by SIGTERM too; a link planted in its place is left as it
// is, and the start says so in its window and runs on.
TEST(AppSmoke, TheInstanceSocketIsPrivateAndGoesWithAnEndBySigterm) {
  const auto data = dataFolderWithStores();
  const auto socket = data / "instance.socket";
  Running first("--quit-after 60000");
  ASSERT_TRUE(first.waitFor("main window shown")) << first.output;
  struct stat st {};
  ASSERT_EQ(::lstat(socket.c_str(), &st), 0) << first.output;
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  ASSERT_EQ(::kill(first.pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(first.pid, &status, 0), first.pid);
  first.pid = -1;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket))) << "the socket outlived its end";
  std::filesystem::create_symlink(data / "elsewhere", socket);
  const auto linked = runProgram(TAVRINE_APP_BINARY, "--quit-after 100");
  EXPECT_EQ(linked.exitCode, 0) << linked.output;
  EXPECT_NE(linked.output.find("A later start of Tavrine cannot reach this window"), std::string::npos) << linked.output;
  EXPECT_NE(linked.output.find(socket.string() + " is a symbolic link"), std::string::npos) << linked.output;
  EXPECT_NE(linked.output.find("main window shown"), std::string::npos) << linked.output;
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(socket)));
  EXPECT_FALSE(std::filesystem::exists(data / "elsewhere"));
}

// A second start on the data folder of a running Tavrine brings that one's
// window to the front through its local socket, and ends.
TEST(AppSmoke, ASecondStartBringsTheRunningOneForward) {
  dataFolderWithStores();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string binary = TAVRINE_APP_BINARY;
  char quit[] = "--quit-after", after[] = "20000";
  char* argv[] = {binary.data(), quit, after, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  pid_t first = -1;
  ASSERT_EQ(posix_spawn(&first, binary.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string firstOutput;
  // Reads the first one's output until `text` shows or the time is up.
  auto waitFor = [&](const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (firstOutput.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[512];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      firstOutput.append(buf, size_t(n));
    }
    return firstOutput.find(text) != std::string::npos;
  };
  // The same until `text` shows `times` times.
  auto waitForCount = [&](const std::string& text, std::size_t times) {
    const auto count = [&] {
      std::size_t n = 0;
      for (auto at = firstOutput.find(text); at != std::string::npos; at = firstOutput.find(text, at + 1)) ++n;
      return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count() < times && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      firstOutput.append(buf, size_t(n));
    }
    return count() >= times;
  };
  EXPECT_TRUE(waitFor("main window shown")) << firstOutput;
  // It is not dumpable (a core dump would hold the signing key): its /proc files are root's.
  struct stat st {};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(first) + "/environ").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  auto second = runProgram(TAVRINE_APP_BINARY, "--quit-after 100");
  EXPECT_EQ(second.exitCode, 2) << second.output;
  EXPECT_NE(second.output.find("Tavrine is already running with this data folder"), std::string::npos)
      << second.output;
  EXPECT_NE(second.output.find("Its window was brought to the front"), std::string::npos) << second.output;
  EXPECT_TRUE(waitFor("brought to the front")) << firstOutput;
  // A start with an e-mailed link hands the link to the running program, which
  // applies it (this code is no account's: it is refused there); the code is
  // never written to the output.
  const std::string link = "tavrine://identity/action?mode=verifyEmail&oobCode=not-a-code-of-ours";
  auto third = runProgram(TAVRINE_APP_BINARY, "--quit-after 100 '" + link + "'");
  EXPECT_EQ(third.exitCode, 2) << third.output;
  EXPECT_NE(third.output.find("was handed the address you started Tavrine with"), std::string::npos) << third.output;
  EXPECT_TRUE(waitFor("an address was handed over by a later start")) << firstOutput;
  EXPECT_TRUE(waitFor("the e-mailed link could not be applied")) << firstOutput;
  EXPECT_EQ(firstOutput.find("not-a-code-of-ours"), std::string::npos) << firstOutput;
  // The starter the desktop entry runs hands an address in any letter case
  // over and ends at once, with nothing to say: the window tells what it did
  // with it, a refused one (too long) too.
  auto viaStarter = runProgram(TAVRINE_STARTER_BINARY, "'TAVRINE://identity/action?mode=verifyEmail&oobCode=not-a-code-of-ours'");
  EXPECT_EQ(viaStarter.exitCode, 0) << viaStarter.output;
  EXPECT_EQ(viaStarter.output, "");
  EXPECT_TRUE(waitForCount("an address was handed over by a later start", 2)) << firstOutput;
  EXPECT_TRUE(waitForCount("the e-mailed link could not be applied", 2)) << firstOutput;
  auto tooLong = runProgram(TAVRINE_STARTER_BINARY, "'tavrine://" + std::string(5000, 'x') + "'");
  EXPECT_EQ(tooLong.exitCode, 0) << tooLong.output;
  EXPECT_NE(tooLong.output.find("Tavrine opens none longer than 4,096"), std::string::npos) << tooLong.output;
  EXPECT_TRUE(waitFor("a later start refused an address it was given")) << firstOutput;
  EXPECT_EQ(firstOutput.find("not-a-code-of-ours"), std::string::npos) << firstOutput;
  // An address of another kind is not one of the program's: only brought forward.
  auto fourth = runProgram(TAVRINE_APP_BINARY, "--quit-after 100 'https://example.com/x'");
  EXPECT_NE(fourth.output.find("Its window was brought to the front. "), std::string::npos) << fourth.output;
  // The first one ends by itself, cleanly.
  int status = 0;
  EXPECT_TRUE(waitFor("quit cleanly")) << firstOutput;
  ::waitpid(first, &status, 0);
  ::close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << firstOutput;
}

// What `path` holds as another user sees it: read by a process run as
// "nobody" where the tests run as root, else by this one (as any user may).
std::string readAsAnotherUser(const std::string& path) {
  if (::geteuid() != 0) return tavrine::test::readFile(path);
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const int fd = ::open(path.c_str(), O_RDONLY);
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
      if (::write(fds[1], buf, size_t(n)) != n) break;
    ::_exit(fd >= 0 ? 0 : 2);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user could not read " << path;
  return text;
}

// The e-mailed link a start is given leaves its command line, which every
// local user reads, before the window shows; the link is applied all the same.
TEST(AppSmoke, AnEmailedLinksCodeLeavesTheCommandLineAtTheStart) {
  dataFolderWithStores();
  const std::string code = "one-time-code-3f9a2c";
  Running program("--quit-after 60000 'tavrine://identity/action?mode=verifyEmail&oobCode=" + code + "'");
  ASSERT_TRUE(program.waitFor("main window shown")) << program.output;
  const std::string seen = readAsAnotherUser("/proc/" + std::to_string(program.pid) + "/cmdline");
  EXPECT_NE(seen.find("--quit-after"), std::string::npos) << "the command line was not read: " << seen;
  EXPECT_EQ(seen.find(code), std::string::npos) << seen;
  EXPECT_EQ(seen.find("tavrine://"), std::string::npos) << seen;
  EXPECT_TRUE(program.waitFor("the e-mailed link could not be applied")) << program.output;
  EXPECT_EQ(program.output.find(code), std::string::npos) << program.output;
}

// A data folder another user made in a shared parent (0777, as a folder of
// "nobody"'s), a link another user planted there to a folder of the user's
// own, or a folder of the user's own that others may write in, is refused at
// the start with the reason, and nothing is made or changed in it (nor in
// what the link leads to); one of the user's own that others may only read
// is used and made private.
TEST(AppSmoke, ADataFolderNotTheUsersAloneIsRefusedAtTheStart) {
  const std::string saved = std::getenv("TAVRINE_DATA_DIR");
  // Beside the tests' own folders, which another user cannot reach.
  std::string made = (std::filesystem::temp_directory_path() / "tavrine-shared-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const std::filesystem::path shared = made;
  ::chmod(shared.c_str(), 0777);
  struct Cleanup {
    std::filesystem::path folder;
    ~Cleanup() { std::filesystem::remove_all(folder); }
  } cleanup{shared};
  const struct {
    const char* name;
    mode_t mode;
    bool nobodys;
    const char* why;  // "" where it is used
  } rows[] = {
      {"theirs", 0777, true, "belongs to another user, user 65534"},
      {"their-link", 0700, true, "is a symbolic link that belongs to another user, user 65534"},
      {"mine-writable", 0777, false, "may be written by other users (its mode is 0777)"},
      {"mine-readable", 0755, false, ""},
  };
  for (const auto& row : rows) {
    if (row.nobodys && ::geteuid() != 0) continue;  // only root runs a process as another user
    SCOPED_TRACE(row.name);
    const auto folder = shared / row.name;
    // Where their link leads: a folder of the user's own, private.
    const bool link = std::string(row.name) == "their-link";
    const auto mine = shared / "mine-behind-their-link";
    if (link) {
      std::filesystem::create_directory(mine);
      ::chmod(mine.c_str(), row.mode);
    }
    if (row.nobodys) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::umask(0);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        ::_exit((link ? ::symlink(mine.c_str(), folder.c_str()) : ::mkdir(folder.c_str(), row.mode)) == 0 ? 0 : 1);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      std::filesystem::create_directory(folder);
      ::chmod(folder.c_str(), row.mode);
    }
    const auto shot = screenshotPath(std::string("data-folder-") + row.name + ".png");
    setenv("TAVRINE_DATA_DIR", folder.c_str(), 1);
    const auto r = runProgram(TAVRINE_APP_BINARY, "--quit-after 100 --screenshot '" + shot + "'");
    setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    if (*row.why == '\0') {
      EXPECT_EQ(r.exitCode, 0) << r.output;
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      continue;
    }
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Tavrine will not use a folder that is not yours alone"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(folder.string() + " " + row.why), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("main window shown"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "something was made in it";
    EXPECT_EQ(st.st_mode & 07777, row.mode);
    EXPECT_EQ(st.st_uid, row.nobodys && !link ? 65534u : ::geteuid());
    if (link) {
      struct stat planted {};
      ASSERT_EQ(::lstat(folder.c_str(), &planted), 0);
      EXPECT_TRUE(S_ISLNK(planted.st_mode) && planted.st_uid == 65534u) << "their link was not left as it is";
    }
  }
}

}  // namespace
