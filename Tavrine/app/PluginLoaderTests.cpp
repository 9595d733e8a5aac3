/*
 * Runs the plug-in loader against real files: the built plug-in, cut or re-permissioned copies of
 * it, and the system's libm. Refusals are recognised by fragments of lastError(), which tell the
 * stages of load() apart, so rewording a message there can break a test here. Each case uses its
 * own PluginLoader, because one that has loaded a plug-in answers true to any further load()
 * without looking at the file.
 */
#include "Tavrine/app/PluginLoader.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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

// Each case stops at a later stage: the missing file at the first existence check, the text file
// at the ELF header check, and libm, a proper library, only after loading, when the entry point is
// not found.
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

// A copy of the built plug-in in a folder of its own, with the given modes.
std::filesystem::path pluginCopy(const std::string& name, mode_t folderMode, mode_t fileMode, size_t cutTo = 0) {
  auto dir = test::makeTempDir(name);
  auto file = dir / PluginLoader::kPluginFileName;
  std::filesystem::copy_file(TAVRINE_PLUGIN_FILE, file);
  // Zero leaves the copy whole. The chmod() calls that follow set the exact modes, since the umask
  // does not apply to them.
  if (cutTo) std::filesystem::resize_file(file, cutTo);
  ::chmod(file.c_str(), fileMode);
  ::chmod(dir.c_str(), folderMode);
  return file;
}

// Where the built plug-in's last loaded segment ends: a build with debug
// information carries far more bytes after it, which no load reads.
size_t segmentsEnd(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  Elf64_Ehdr header{};
  in.read(reinterpret_cast<char*>(&header), sizeof header);
  size_t end = 0;
  // A failed read ends the loop; if the header itself cannot be read the result is 0, which the
  // caller's size check catches. Loaded segments of 4096 bytes at 0 and 768 bytes at 8192 give
  // 8960.
  for (int i = 0; in && i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    in.seekg(std::streamoff(header.e_phoff + i * sizeof ph));
    in.read(reinterpret_cast<char*>(&ph), sizeof ph);
    if (in && ph.p_type == PT_LOAD) end = std::max<size_t>(end, ph.p_offset + ph.p_filesz);
  }
  return end;
}

TEST(PluginLoader, RefusesPluginsOthersCanChangeAndCutFiles) {
  const auto size = segmentsEnd(TAVRINE_PLUGIN_FILE);
  // Half of more than 128 bytes still holds the 64-byte ELF header, so the halved copy is refused
  // as cut short and not as lacking a header. The copy of exactly 64 bytes keeps that header but
  // loses the program headers.
  ASSERT_GT(size, 128u);
  struct Case {
    const char* what;
    mode_t folderMode, fileMode;
    size_t cutTo;
    const char* reasonPart;  // none: loads
  } cases[] = {
      {"owner-only", 0755, 0644, 0, nullptr},
      {"file writable by its group", 0755, 0664, 0, "file"},
      {"file writable by anyone", 0755, 0646, 0, "file"},
      {"folder writable by its group", 0775, 0644, 0, "folder"},
      {"folder writable by anyone", 0757, 0644, 0, "folder"},
      {"cut halfway through its segments", 0755, 0644, size / 2, "cut short"},
      {"cut to its headers", 0755, 0644, 64, "cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = pluginCopy("plugin-modes", c.folderMode, c.fileMode, c.cutTo);
    PluginLoader loader;
    const bool loaded = loader.load(file);
    if (!c.reasonPart) {
      EXPECT_TRUE(loaded) << loader.lastError();
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(loader.api(), nullptr);
      EXPECT_NE(loader.lastError().find(c.reasonPart), std::string::npos) << loader.lastError();
      EXPECT_NE(loader.lastError().find(c.cutTo ? file.string() : "other users"), std::string::npos)
          << loader.lastError();
    }
    ::chmod(file.parent_path().c_str(), 0755);
  }
}

// A refused library stays loaded when the process needs it anyway (libm), and
// the loader knows it by the descriptor path it was opened under; the plug-in
// opened next on the same descriptor number must still be the plug-in.
TEST(PluginLoader, LoadsThePluginAfterAnotherLibraryOnTheSameDescriptor) {
  {
    PluginLoader other;
    EXPECT_FALSE(other.load("/lib/x86_64-linux-gnu/libm.so.6"));
  }
  // load() has closed its descriptor by now and open() takes the lowest free number, so the copy
  // gets the one libm had.
  auto file = pluginCopy("plugin-after-libm", 0755, 0644);
  PluginLoader loader;
  ASSERT_TRUE(loader.load(file)) << loader.lastError();
  EXPECT_STREQ(loader.api()->pluginName(), "Vondrelashire");
}

TEST(PluginLoader, RefusesAPluginOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  auto file = pluginCopy("plugin-owner", 0755, 0644);
  // Only the file changes hands; the folder stays with root and passes, so the refusal comes from
  // the file's owner.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  PluginLoader loader;
  EXPECT_FALSE(loader.load(file));
  EXPECT_NE(loader.lastError().find("belongs to another user"), std::string::npos) << loader.lastError();
}

}  // namespace
}  // namespace tavrine
