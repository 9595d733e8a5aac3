#include "platform/fs/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
