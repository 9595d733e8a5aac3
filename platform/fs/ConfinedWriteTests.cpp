/*
 * Runs one table of paths against a folder tree prepared with links that lead inside and outside
 * it, then checks the files themselves. The cases share the tree and run in order, so later ones
 * see what earlier ones wrote.
 */
#include "platform/fs/ConfinedWrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using platform::fs::ConfinedWriteResult;
using platform::fs::writeFileBelow;
namespace stdfs = std::filesystem;

namespace {

stdfs::path freshFolder() {
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
  std::string name = (stdfs::temp_directory_path() / "confined.XXXXXX").string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
  return name;
}

std::string contentOf(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next step.
void put(const stdfs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST(ConfinedWrite, WritesBelowTheFolderAndNowhereElse) {
  const auto base = freshFolder();
  const auto root = base / "root";
  const auto outside = base / "outside";
  stdfs::create_directories(root / "inside");
  stdfs::create_directories(outside);
  put(outside / "victim", "keep");
  stdfs::create_directory_symlink(outside, root / "out");
  stdfs::create_directory_symlink(root / "inside", root / "alias");
  stdfs::create_symlink(outside / "victim", root / "link.txt");
  stdfs::create_directories(root / "res");
  // Takes the first temporary name tried for res/strings.xml, which forces the write on to a
  // random one.
  stdfs::create_symlink(outside / "victim", root / "res/strings.xml.partial");
  put(root / "file", "a file in the way");

  struct Case {
    const char* relative;
    ConfinedWriteResult expected;
  } cases[] = {
      {"new/folders/a.txt", ConfinedWriteResult::written},
      {"new/folders/a.txt", ConfinedWriteResult::written},  // replaces its earlier self
      {"res/strings.xml", ConfinedWriteResult::written},    // beside a planted temporary name
      {"alias/b.txt", ConfinedWriteResult::written},        // a link that stays inside
      {"out/victim", ConfinedWriteResult::leavesFolder},
      {"out/new/c.txt", ConfinedWriteResult::leavesFolder},
      {"../outside/victim", ConfinedWriteResult::leavesFolder},
      {"link.txt", ConfinedWriteResult::notAFile},
      {"inside", ConfinedWriteResult::notAFile},
      {"file/d.txt", ConfinedWriteResult::folderCannotBeCreated},
  };
  for (const auto& c : cases) {
    std::string why;
    // The relative path doubles as the content, so each written file tells which case wrote it.
    // EXPECT lets the remaining cases and the cleanup run after a mismatch.
    EXPECT_EQ(writeFileBelow(root, c.relative, c.relative, &why), c.expected) << c.relative << ": " << why;
  }
  EXPECT_EQ(contentOf(root / "new/folders/a.txt"), "new/folders/a.txt");
  EXPECT_EQ(contentOf(root / "res/strings.xml"), "res/strings.xml");
  EXPECT_TRUE(stdfs::is_symlink(root / "res/strings.xml.partial"));
  // Written through `alias`, read back at the real folder.
  EXPECT_EQ(contentOf(root / "inside/b.txt"), "alias/b.txt");
  EXPECT_EQ(contentOf(outside / "victim"), "keep");
  // "out/new/c.txt" must be refused before its folder is made on the far side of the link.
  EXPECT_FALSE(stdfs::exists(outside / "new"));
  // No temporary file is left behind; the planted one is the only such name.
  int temporaries = 0;
  // The iterator does not follow folder links by default, so `out` and `alias` are not entered.
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    temporaries += entry.path().string().ends_with(".partial") ? 1 : 0;
  }
  EXPECT_EQ(temporaries, 1);
  stdfs::remove_all(base);
}
