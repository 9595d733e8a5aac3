#include "platform/fs/Folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/TestSupport.h"

TEST(Folders, AllUnderDataDirOverride) {
  auto root = tavrine::test::dataDir();
  EXPECT_EQ(platform::fs::dataDir(), root);
  EXPECT_EQ(platform::fs::cacheDir(), root / "cache");
  EXPECT_EQ(platform::fs::configDir(), root / "config");
  EXPECT_TRUE(std::filesystem::is_directory(root / "cache"));
}

TEST(Folders, XdgFoldersWithoutOverride) {
  std::string saved = std::getenv("TAVRINE_DATA_DIR");
  auto base = tavrine::test::makeTempDir("xdg");
  unsetenv("TAVRINE_DATA_DIR");
  setenv("XDG_DATA_HOME", (base / "d").c_str(), 1);
  setenv("XDG_CACHE_HOME", "relative/ignored", 1);
  setenv("HOME", base.c_str(), 1);
  EXPECT_EQ(platform::fs::dataDir(), base / "d" / "tavrine");
  EXPECT_EQ(platform::fs::cacheDir(), base / ".cache" / "tavrine");
  EXPECT_EQ(platform::fs::configDir(), base / ".config" / "tavrine");
  setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);
}

namespace {

unsigned modeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for one test; the old one comes back after.
struct Umask {
  explicit Umask(mode_t mask) : saved(::umask(mask)) {}
  ~Umask() { ::umask(saved); }
  mode_t saved;
};

}  // namespace

// The documents folder the desktop names, where it exists; else the home folder.
TEST(Folders, DocumentsFolderIsTheDesktopsWhereItExistsElseHome) {
  const auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto savedHome = keep("HOME"), savedConfig = keep("XDG_CONFIG_HOME");
  const auto base = tavrine::test::makeTempDir("documents");
  setenv("HOME", base.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  const auto dirs = [&](const std::string& line) {
    std::filesystem::create_directories(base / ".config");
    std::ofstream(base / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << line << "\n";
  };
  EXPECT_EQ(platform::fs::documentsFolder(), base) << "no folder at all";
  std::filesystem::create_directories(base / "Documents");
  EXPECT_EQ(platform::fs::documentsFolder(), base / "Documents");
  dirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"");
  EXPECT_EQ(platform::fs::documentsFolder(), base) << "named, but missing";
  std::filesystem::create_directories(base / "Dokumente");
  EXPECT_EQ(platform::fs::documentsFolder(), base / "Dokumente");
  dirs("XDG_DOCUMENTS_DIR=\"$HOME/\"");
  EXPECT_EQ(platform::fs::documentsFolder(), base) << "turned off";
  dirs("  XDG_DOCUMENTS_DIR=\"" + (base / "elsewhere").string() + "\"");
  std::filesystem::create_directories(base / "elsewhere");
  EXPECT_EQ(platform::fs::documentsFolder(), base / "elsewhere");
  setenv("XDG_CONFIG_HOME", (base / "other-config").c_str(), 1);
  EXPECT_EQ(platform::fs::documentsFolder(), base / "Documents") << "the file of another config folder";
  for (const auto& [name, value] : {std::pair{"HOME", savedHome}, std::pair{"XDG_CONFIG_HOME", savedConfig}})
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}

TEST(Folders, PrivateFoldersAndFilesWhateverTheUmask) {
  for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
    Umask umask(mask);
    const auto root = tavrine::test::makeTempDir("private");
    const auto deep = platform::fs::ensureDir(root / "a" / "b");
    EXPECT_EQ(modeOf(root / "a"), 0700u) << mask;
    EXPECT_EQ(modeOf(deep), 0700u) << mask;
    const int fd = platform::fs::openPrivateFile(deep / "f", O_WRONLY | O_CREAT | O_EXCL);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(deep / "f"), 0600u) << mask;
  }
}

TEST(Folders, TighteningAnExistingFolderSaysWhatItChangedAndFollowsNoLink) {
  Umask umask(0);
  const auto root = tavrine::test::makeTempDir("tighten");
  const auto outside = tavrine::test::makeTempDir("outside");
  std::filesystem::create_directories(root / "docdb" / "backend");
  tavrine::test::writeFile(root / "docdb" / "backend" / "000005.ldb", "x");
  tavrine::test::writeFile(root / "config.json", "{}");
  tavrine::test::writeFile(outside / "theirs", "x");
  ::chmod((outside / "theirs").c_str(), 0644);
  std::filesystem::create_symlink(outside / "theirs", root / "link");
  std::filesystem::create_directories(outside / "folder");
  tavrine::test::writeFile(outside / "folder" / "inside", "x");
  ::chmod((outside / "folder").c_str(), 0755);
  ::chmod((outside / "folder" / "inside").c_str(), 0644);
  std::filesystem::create_directory_symlink(outside / "folder", root / "folder-link");
  ::chmod(root.c_str(), 0755);
  ::chmod((root / "config.json").c_str(), 0600);  // already right: not reported

  auto changed = platform::fs::tightenTree(root);
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::filesystem::path>{root, root / "docdb", root / "docdb" / "backend",
                                                          root / "docdb" / "backend" / "000005.ldb"}));
  EXPECT_EQ(modeOf(root), 0700u);
  EXPECT_EQ(modeOf(root / "docdb" / "backend"), 0700u);
  EXPECT_EQ(modeOf(root / "docdb" / "backend" / "000005.ldb"), 0600u);
  EXPECT_EQ(modeOf(outside / "theirs"), 0644u) << "a link is not followed";
  EXPECT_EQ(modeOf(outside / "folder"), 0755u) << "a link to a folder is not followed";
  EXPECT_EQ(modeOf(outside / "folder" / "inside"), 0644u) << "nor is anything below it changed";
  EXPECT_TRUE(platform::fs::tightenTree(root).empty()) << "a second pass finds nothing";
}

// A file swapped for a link to another's file while the tightening runs:
// the change reaches the file it opened, never the link's target.
TEST(Folders, AFileSwappedForALinkMidwayLeavesTheLinksTargetAlone) {
  Umask umask(0);
  const auto root = tavrine::test::makeTempDir("tighten-swap");
  const auto side = tavrine::test::makeTempDir("tighten-swap-side");
  const auto outside = tavrine::test::makeTempDir("tighten-swap-outside");
  tavrine::test::writeFile(outside / "theirs", "x");
  ::chmod((outside / "theirs").c_str(), 0644);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const auto entry = root / "entry";
    while (!stop) {
      // A readable file under the name, then a link over it, each put there whole.
      tavrine::test::writeFile(side / "file", "y");
      ::chmod((side / "file").c_str(), 0644);
      ::rename((side / "file").c_str(), entry.c_str());
      ::unlink((side / "link").c_str());
      ::symlink((outside / "theirs").c_str(), (side / "link").c_str());
      ::rename((side / "link").c_str(), entry.c_str());
    }
  });
  for (int i = 0; i < 20000 && modeOf(outside / "theirs") == 0644u; ++i) platform::fs::tightenTree(root);
  stop = true;
  swapper.join();
  EXPECT_EQ(modeOf(outside / "theirs"), 0644u);
}

// A link (to a folder others may read), a file or another user's folder
// planted in the place of each folder of the data: refused and named, the
// link's target neither changed nor written in; nothing is made below it.
// The data folder itself may be a link the user made: it is followed.
TEST(Folders, AFolderOfTheDataIsNeverALinkNorAFileNorAnotherUsersFolder) {
  Umask umask(022);
  const auto data = platform::fs::dataDir();
  const auto outside = tavrine::test::makeTempDir("folders-outside");
  ::chmod(outside.c_str(), 0755);
  const bool canGiveAway = [&] {
    const auto probe = outside / "probe";
    std::filesystem::create_directory(probe);
    const bool given = ::chown(probe.c_str(), 54321, 54321) == 0;
    std::filesystem::remove(probe);
    return given;
  }();
  for (const std::string folder : {"config", "telemetry", "docdb", "docdb/cache", "identity", "identity/outbox", "cache"}) {
    for (const std::string planted : {"a link", "a file", "another user's folder"}) {
      if (planted == "another user's folder" && !canGiveAway) continue;
      SCOPED_TRACE(folder + ", " + planted);
      const auto at = data / folder, target = outside / "target";
      std::filesystem::remove_all(data / *std::filesystem::path(folder).begin());
      std::filesystem::create_directories(at.parent_path());
      std::filesystem::remove_all(target);
      std::filesystem::create_directory(target);
      ::chmod(target.c_str(), 0755);
      int expected = ELOOP;
      if (planted == "a link") {
        std::filesystem::create_directory_symlink(target, at);
      } else if (planted == "a file") {
        tavrine::test::writeFile(at, "x");
        expected = ENOTDIR;
      } else {
        std::filesystem::create_directory(at);
        ::chmod(at.c_str(), 0755);
        ASSERT_EQ(::chown(at.c_str(), 54321, 54321), 0);
        expected = EPERM;
      }
      for (const auto& asked : {at, at / "below" / "deeper"}) {
        std::filesystem::path refused;
        EXPECT_EQ(platform::fs::ensurePrivateDir(asked, &refused), expected) << asked;
        EXPECT_EQ(refused, at);
      }
      const std::string why = platform::fs::whyNotAFolder(at, expected);
      EXPECT_NE(why.find(at.string()), std::string::npos) << why;
      EXPECT_NE(why.find("left it as it is"), std::string::npos) << why;
      EXPECT_EQ(modeOf(target), 0755u) << "the link's target was changed";
      EXPECT_TRUE(std::filesystem::is_empty(target)) << "a folder was made in the link's target";
      if (planted == "another user's folder") {
        EXPECT_EQ(modeOf(at), 0755u);
      }
    }
  }
  // The data folder itself a link to a folder of this user's: followed, and the target made private.
  const std::string saved = std::getenv("TAVRINE_DATA_DIR");
  const auto linked = tavrine::test::makeTempDir("folders-linked") / "data";
  std::filesystem::remove_all(outside / "target");
  std::filesystem::create_directory(outside / "target");
  ::chmod((outside / "target").c_str(), 0755);
  std::filesystem::create_directory_symlink(outside / "target", linked);
  setenv("TAVRINE_DATA_DIR", linked.c_str(), 1);
  EXPECT_EQ(platform::fs::ensurePrivateDir(platform::fs::dataDir() / "config"), 0);
  setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);
  EXPECT_EQ(modeOf(outside / "target"), 0700u);
  EXPECT_EQ(modeOf(outside / "target" / "config"), 0700u);
}

// What a careless or hostile neighbour plants where a private file goes is
// refused and left as it was: a link (to another user's file), a file owned
// by another user, a named pipe. Each refusal names the file.
TEST(Folders, APrivateFileIsNeverALinkNorAnotherUsersFile) {
  Umask umask(022);
  const auto root = tavrine::test::makeTempDir("private-refused");
  const auto outside = tavrine::test::makeTempDir("private-refused-outside");
  tavrine::test::writeFile(outside / "theirs", "their bytes");
  ::chmod((outside / "theirs").c_str(), 0644);
  std::filesystem::create_symlink(outside / "theirs", root / "link");
  ::symlink((outside / "missing").c_str(), (root / "dangling").c_str());
  tavrine::test::writeFile(root / "foreign", "foreign bytes");
  ::chmod((root / "foreign").c_str(), 0644);
  const bool canGiveAway = ::chown((root / "foreign").c_str(), 54321, 54321) == 0;
  ::mkfifo((root / "pipe").c_str(), 0600);
  const struct {
    const char* name;
    int error;
  } rows[] = {{"link", ELOOP}, {"dangling", ELOOP}, {"foreign", EPERM}, {"pipe", EPERM}};
  for (const auto& row : rows) {
    if (std::string(row.name) == "foreign" && !canGiveAway) continue;
    SCOPED_TRACE(row.name);
    for (int flags : {O_WRONLY | O_CREAT | O_APPEND, O_RDWR | O_CREAT | O_TRUNC, O_RDONLY}) {
      errno = 0;
      const int fd = platform::fs::openPrivateFile(root / row.name, flags | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      EXPECT_EQ(fd, -1) << flags;
      EXPECT_EQ(errno, row.error) << flags;
    }
    const std::string why = platform::fs::whyNotOpened(root / row.name, row.error);
    EXPECT_NE(why.find((root / row.name).string()), std::string::npos) << why;
  }
  EXPECT_EQ(tavrine::test::readFile(outside / "theirs"), "their bytes");
  EXPECT_EQ(modeOf(outside / "theirs"), 0644u);
  EXPECT_FALSE(std::filesystem::exists(outside / "missing")) << "a dangling link's target was made";
  if (canGiveAway) {
    EXPECT_EQ(tavrine::test::readFile(root / "foreign"), "foreign bytes");
    EXPECT_EQ(modeOf(root / "foreign"), 0644u);
  }
  // A file of our own is opened, cut with O_TRUNC, and set 0600.
  tavrine::test::writeFile(root / "ours", "old");
  ::chmod((root / "ours").c_str(), 0644);
  const int fd = platform::fs::openPrivateFile(root / "ours", O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(tavrine::test::readFile(root / "ours"), "");
  EXPECT_EQ(modeOf(root / "ours"), 0600u);
}

// A data, cache or config folder that exists but is not this user's alone
// to write in is named with why: another user's (made in a shared parent),
// no folder, or writable by its group or everyone. One others may only read
// is no reason, nor one not made yet; a link of one's own is judged by what it
// leads to, and one another user planted in a shared parent is a reason even
// where it leads to a folder of one's own.
TEST(Folders, AFolderOfTheDataAnotherUserOwnsOrOthersMayWriteIsNamed) {
  const std::string saved = std::getenv("TAVRINE_DATA_DIR");
  const bool root = ::geteuid() == 0;  // only root gives a folder to another user ("nobody")
  const struct {
    const char* name;
    const char* root;  // "data" (TAVRINE_DATA_DIR), "cache" or "config" (the XDG folders)
    mode_t mode;
    bool nobodys;  // the folder, or where a link is named, the link, is given to "nobody"
    const char* why;  // in the reason; "" for none
  } rows[] = {
      {"private", "data", 0700, false, ""},
      {"readable by others", "data", 0755, false, ""},
      {"writable by all", "data", 0777, false, "may be written by other users (its mode is 0777)"},
      {"writable by its group", "config", 0770, false, "its mode is 0770"},
      {"sticky and writable by all", "cache", 01777, false, "its mode is 1777"},
      {"another user's", "data", 0700, true, "belongs to another user, user 65534"},
      {"another user's, writable by all", "config", 0777, true, "belongs to another user"},
      {"another user's behind a link", "data", 0700, true, "belongs to another user"},
      {"a link of another user's to a folder of mine", "data", 0700, true,
       "is a symbolic link that belongs to another user, user 65534"},
      {"a link of mine through a link of another user's", "cache", 0700, true, "leading through"},
      {"a file", "cache", 0600, false, "is no folder"},
      {"not made yet", "data", 0, false, ""},
  };
  for (const auto& row : rows) {
    if (row.nobodys && !root) continue;
    SCOPED_TRACE(row.name);
    setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);
    const auto base = tavrine::test::makeTempDir("roots");
    const auto shared = base / "shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 0777);
    std::filesystem::path folder;
    if (std::string(row.root) == "data") {
      folder = shared / "tavrine-data";
      setenv("TAVRINE_DATA_DIR", folder.c_str(), 1);
    } else {
      unsetenv("TAVRINE_DATA_DIR");
      for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        setenv(name, (base / name).c_str(), 1);
      folder = base / (std::string(row.root) == "cache" ? "XDG_CACHE_HOME" : "XDG_CONFIG_HOME") / "tavrine";
      std::filesystem::create_directories(folder.parent_path());
    }
    const std::string name = row.name;
    const bool linked = name.find("link") != std::string::npos;
    const auto made = linked ? shared / "elsewhere" : folder;
    if (name == "a file") {
      tavrine::test::writeFile(made, "x");
    } else if (row.mode != 0) {
      std::filesystem::create_directory(made);
      ::chmod(made.c_str(), row.mode);
      if (row.nobodys && !linked) {
        ASSERT_EQ(::chown(made.c_str(), 65534, 65534), 0);
      }
    }
    if (linked) {
      // A planted link is given away; otherwise what the link leads to is.
      const bool planted = name.find("link of another user's") != std::string::npos;
      const bool through = name.find("through") != std::string::npos;
      const auto link = through ? shared / "planted" : folder;
      std::filesystem::create_directory_symlink(made, link);
      if (through) std::filesystem::create_directory_symlink(link, folder);
      if (row.nobodys) {
        ASSERT_EQ(::lchown((planted ? link : made).c_str(), 65534, 65534), 0);
      }
    }
    const auto unsafe = platform::fs::unsafeDataRoots();
    if (*row.why == '\0') {
      EXPECT_TRUE(unsafe.empty()) << unsafe.front();
    } else {
      ASSERT_EQ(unsafe.size(), 1u);
      EXPECT_EQ(unsafe[0].rfind(folder.string() + " ", 0), 0u) << unsafe[0];
      EXPECT_NE(unsafe[0].find(row.why), std::string::npos) << unsafe[0];
    }
  }
  setenv("TAVRINE_DATA_DIR", saved.c_str(), 1);
}
