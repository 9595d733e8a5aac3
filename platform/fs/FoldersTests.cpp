#include "platform/fs/Folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
  EXPECT_TRUE(platform::fs::tightenTree(root).empty()) << "a second pass finds nothing";
}
