/*
 * Exercises the JSON-backed defaults against real files in temporary folders. Most tests write
 * through one instance and then build another on the same path: loading happens at construction,
 * so the newcomer shows what reached the disk and not what the first one holds in memory. Tests of
 * bad files and failed saves pass in a Recorder's sink and count its lines. The default-path test
 * is the exception on folders, as it writes into the config folder itself.
 */
#include "platform/prefs/UserDefaultsImpl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/fs/Folders.h"
#include "testsupport/TestSupport.h"

using namespace platform;
using namespace platform::prefs;
namespace fsys = std::filesystem;

namespace user_defaults_impl_tests {

// The sink captures `this`, so a Recorder must stay in place and outlive the defaults it logs for;
// the tests declare it first so that it is destroyed last. The vector has no lock, so use it from
// one thread.
struct Recorder {
  std::vector<std::string> lines;
  LogSink sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

// Values picked at the edges: bytes 0 and 0xff, text with a newline, quotes and a non-ASCII sign,
// an integer beyond 32 bits, a date one microsecond before the epoch, and empty containers inside
// a list.
plist::Dictionary everyType() {
  return plist::Dictionary{
      {"io.tavrine.desk.remote_sync.entitySyncDate", plist::Bytes{'b', 'p', 0, 0xff}},
      {"text", "line\n\"quoted\" ✓"},
      {"int", std::int64_t{-9'000'000'000}},
      {"real", 0.1},
      {"flag", true},
      {"date", plist::Date(std::chrono::microseconds(-1))},
      {"io.tavrine.desk.remote_sync.translationKeysSyncDate",
       plist::Dictionary{{"p1", plist::Date(std::chrono::seconds(1'600'000'000))}, {"p0", "not a date"}}},
      {"list", plist::Array{"x", plist::Array{}, plist::Dictionary{}}},
  };
}


TEST(UserDefaultsImpl, EveryValuePersistsAcrossInstances) {
  auto file = tavrine::test::makeTempDir() / "d.json";
  {
    UserDefaultsImpl d(file);
    for (const auto& [key, value] : everyType()) d.set(key, value);
  }
  UserDefaultsImpl again(file);
  EXPECT_EQ(again.dictionaryRepresentation(), everyType());
  // The order counts too: the sample's keys are not alphabetical ("text" comes before "int"), so
  // sorting them on the way through the file would show here.
  EXPECT_EQ(again.keys(), everyType().keys());
  again.remove("text");
  EXPECT_FALSE(UserDefaultsImpl(file).value("text"));
}

TEST(UserDefaultsImpl, DefaultFileLivesInTheConfigFolder) {
  EXPECT_EQ(UserDefaultsImpl::defaultPath(), fs::configDir() / "user_defaults.json");
  UserDefaultsImpl d;
  d.set("k", 1);
  EXPECT_TRUE(fsys::exists(fs::configDir() / "user_defaults.json"));
}

TEST(UserDefaultsImpl, WritesAtomicallyAndPrivately) {
  auto dir = tavrine::test::makeTempDir();
  auto file = dir / "sub" / "d.json";
  // A temporary file left by a crash in the middle of a write changes nothing.
  fsys::create_directories(file.parent_path());
  tavrine::test::writeFile(file.parent_path() / ".d.json.Ab12Cd", "{\"half");
  UserDefaultsImpl d(file);
  // Twenty changes make twenty rewrites, so a temporary file left by one of them would raise the
  // entry count below.
  for (int i = 0; i < 20; ++i) d.set("k" + std::to_string(i), i);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fsys::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 2);  // the file and the old leftover; no temporary file of ours remains
  EXPECT_NO_THROW(UserDefaultsImpl::fromJson(tavrine::test::readFile(file)));
}

TEST(UserDefaultsImpl, UnreadableFileIsMovedAsideNotLost) {
  // A list nested a hundred thousand deep, as a bad disk or a hand could leave it.
  std::string deep = R"({"version": 1, "values": {"k": )";
  // Both loops run equally often, so the brackets balance and the text is well-formed JSON; its
  // depth alone is the reason to refuse it.
  for (int i = 0; i < 100'000; ++i) deep += R"({"array": [)";
  deep += R"({"bool": true})";
  for (int i = 0; i < 100'000; ++i) deep += "]}";
  deep += "}}";
  // In order: text cut off in the middle, a top level that is no object, another version number,
  // data text that does not decode, a number where a string belongs, and the deep list.
  const std::string bad[] = {"{\"version\": 1, \"values\": {\"k\": {\"stri", "[]", "{\"version\": 2, \"values\": {}}",
                             "{\"version\": 1, \"values\": {\"k\": {\"data\": \"!!\"}}}",
                             "{\"version\": 1, \"values\": {\"k\": {\"string\": 5}}}", deep};
  for (const std::string& text : bad) {
    auto file = tavrine::test::makeTempDir() / "d.json";
    tavrine::test::writeFile(file, text);
    Recorder log;
    UserDefaultsImpl d(file, log.sink());
    // The message is cut to 80 characters because the deep text runs to about 1.3 million.
    EXPECT_TRUE(d.keys().empty()) << text.substr(0, 80);
    ASSERT_EQ(log.lines.size(), 1u) << text.substr(0, 80);
    EXPECT_NE(log.lines[0].find("cannot be read"), std::string::npos);
    // On a path, += extends the name without a separator, giving d.json.corrupt beside d.json; /=
    // would have named a file inside it.
    auto aside = file;
    aside += ".corrupt";
    EXPECT_EQ(tavrine::test::readFile(aside), text);
    d.set("fresh", true);
    EXPECT_EQ(UserDefaultsImpl(file).boolean("fresh"), true);
  }
}

// A link planted in the file's place, or a pipe: never read through (nor
// waited on); the start is empty, the link's target as it was.
TEST(UserDefaultsImpl, ALinkOrAPipeInTheFilesPlaceIsNotRead) {
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a link");
    const auto dir = tavrine::test::makeTempDir();
    const auto file = dir / "d.json", target = dir / "elsewhere.json";
    // The planted text is valid, so the key stays out only if the link is not followed.
    const std::string planted = UserDefaultsImpl::toJson(plist::Dictionary{{"planted", true}});
    tavrine::test::writeFile(target, planted);
    // Nobody opens the pipe for writing, so an ordinary blocking open for reading would hang the
    // test.
    if (pipe)
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    else
      fsys::create_symlink(target, file);
    Recorder log;
    UserDefaultsImpl d(file, log.sink());
    EXPECT_FALSE(d.value("planted"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(pipe ? "is not a file of this user's own" : "is a symbolic link"), std::string::npos)
        << log.lines[0];
    EXPECT_EQ(tavrine::test::readFile(target), planted);
  }
}

TEST(UserDefaultsImpl, AListAsDeepAsPropertyListsNestReadsBack) {
  plist::Value value(true);
  // Wraps from the inside out, ending with 512 arrays around a single true. This is the other side
  // of the hundred-thousand-deep case: a depth limit must still let this one through.
  for (int i = 0; i < 512; ++i) value = plist::Value(plist::Array{std::move(value)});
  auto file = tavrine::test::makeTempDir() / "d.json";
  UserDefaultsImpl(file).set("deep", value);
  EXPECT_EQ(UserDefaultsImpl(file).value("deep"), value);
}

TEST(UserDefaultsImpl, FailedSaveIsLoggedOnceAndKeptInMemory) {
  // A plain file stands where the parent folder should be, so saves fail even for a user whom
  // permission bits would not stop.
  auto blocker = tavrine::test::makeTempDir() / "not-a-folder";
  tavrine::test::writeFile(blocker, "x");
  Recorder log;
  UserDefaultsImpl d(blocker / "d.json", log.sink());
  d.set("a", 1);
  d.set("b", 2);
  // One line covers construction and both failed saves: a failure straight after another is not
  // reported again.
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(d.integer("b"), 2);
}

TEST(UserDefaultsImpl, SettingTheValueHeldWritesNothing) {
  auto file = tavrine::test::makeTempDir() / "d.json";
  UserDefaultsImpl d(file);
  for (const auto& [key, value] : everyType()) d.set(key, value);
  fsys::remove(file);  // any rewrite would bring it back
  for (const auto& [key, value] : everyType()) d.set(key, value);
  d.remove("absent");
  EXPECT_FALSE(fsys::exists(file));
  // Another type with an equal-looking value is a change.
  d.set("int", 1.0);
  // The flag held true, which plain C++ comparison calls equal to 1; reading it back as an integer
  // shows that the type was replaced as well.
  d.set("flag", std::int64_t{1});
  ASSERT_TRUE(fsys::exists(file));
  UserDefaultsImpl again(file);
  EXPECT_EQ(again.real("int"), 1.0);
  EXPECT_EQ(again.integer("flag"), 1);
  // This key was not set again after the file was removed; it is back because a save writes the
  // whole dictionary.
  EXPECT_EQ(again.string("text"), "line\n\"quoted\" ✓");
}

TEST(UserDefaultsImpl, TheLastOfRacingChangesIsTheOneOnDisk) {
  auto file = tavrine::test::makeTempDir() / "d.json";
  UserDefaultsImpl d(file);
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        // Each thread writes its own range (0 to 14, 100 to 114, 200 to 214), so a stale value on
        // disk cannot pass for the winner's.
        d.set("shared", t * 100 + i);
        d.set("own" + std::to_string(t), i);
        if (i % 4 == 0) d.remove("own" + std::to_string(t));
      }
    });
  }
  for (auto& w : writers) w.join();
  // Which thread wins is open, so disk is compared with memory. If saves could overtake each
  // other, an older snapshot might be written last and differ here.
  EXPECT_EQ(UserDefaultsImpl(file).dictionaryRepresentation(), d.dictionaryRepresentation());
}
}  // namespace user_defaults_impl_tests
