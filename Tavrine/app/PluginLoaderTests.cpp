#include "Tavrine/app/PluginLoader.h"

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

TEST(PluginLoader, LoadsBuiltPluginAndResolvesTable) {
  PluginLoader loader;
  ASSERT_TRUE(loader.load(TAVRINE_PLUGIN_FILE)) << loader.lastError();
  ASSERT_NE(loader.api(), nullptr);
  EXPECT_EQ(loader.api()->apiVersion, VONDRELASHIRE_API_VERSION);
  EXPECT_STREQ(loader.api()->pluginName(), "Vondrelashire");
}

TEST(PluginLoader, RefusesMissingAndForeignFilesWithReason) {
  auto dir = test::makeTempDir("plugin");
  auto notALibrary = dir / "libVondrelashire.so";
  test::writeFile(notALibrary, "not an ELF file");

  struct Case {
    std::filesystem::path file;
    const char* reasonPart;
  } cases[] = {
      {dir / "absent.so", "not found"},
      {notALibrary, "cannot load"},
      {"/lib/x86_64-linux-gnu/libm.so.6", "no entry point"},
  };
  for (const auto& c : cases) {
    PluginLoader loader;
    EXPECT_FALSE(loader.load(c.file)) << c.file;
    EXPECT_EQ(loader.api(), nullptr);
    EXPECT_NE(loader.lastError().find(c.reasonPart), std::string::npos) << loader.lastError();
  }
}

}  // namespace
}  // namespace tavrine
