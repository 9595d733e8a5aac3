/*
 * Gives tests their data folders, their stored fixtures and a check for the tools they need.
 * setUpTestEnvironment makes a temporary folder and names it in TAVRINE_DATA_DIR, unless the
 * caller has already set that variable; a listener then points the variable at a new subfolder as
 * each test starts. dataDir reads the variable anew on each call, so makeTempDir lands in the
 * current test's folder. expectMatchesStoredFile compares generated text with a file of the source
 * tree and reports a line diff.
 */
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>
#include <algorithm>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavrine::test {
namespace {
fs::path g_madeDir;

// With a data folder supplied by the caller g_madeDir stays empty, and that folder is left alone.
// The error code keeps a failed removal from throwing out of the atexit handler.
void removeMadeDir() {
  if (!g_madeDir.empty()) {
    std::error_code ec;
    fs::remove_all(g_madeDir, ec);
  }
}
}  // namespace

// ctest runs a whole test suite in one process: each test still starts on a
// data folder of its own, as it would in a process of its own.
class FreshDataDirPerTest : public testing::EmptyTestEventListener {
public:
  // Comes before the test's fixture is constructed, so the constructor already sees the new
  // folder; the first test gets test-1.
  void OnTestStart(const testing::TestInfo&) override {
    const fs::path dir = g_madeDir / ("test-" + std::to_string(++started_));
    fs::create_directories(dir);
    setenv("TAVRINE_DATA_DIR", dir.c_str(), 1);
  }

private:
  int started_ = 0;
};

void setUpTestEnvironment() {
  const char* existing = std::getenv("TAVRINE_DATA_DIR");
  if (existing && *existing) return;
  std::string tmpl = (fs::temp_directory_path() / "tavrine-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's, hence the string's own buffer.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  g_madeDir = tmpl;
  setenv("TAVRINE_DATA_DIR", tmpl.c_str(), 1);
  // Registered after g_madeDir was constructed, so it runs before that path is destroyed.
  std::atexit(removeMadeDir);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshDataDirPerTest);
}

void removeTestEnvironment() { removeMadeDir(); }

fs::path dataDir() {
  const char* dir = std::getenv("TAVRINE_DATA_DIR");
  if (!dir || !*dir) throw std::runtime_error("TAVRINE_DATA_DIR is not set");
  return dir;
}

fs::path makeTempDir(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // The process id keeps apart processes that share a caller's data folder, the atomic counter
  // threads and repeated prefixes: "db" in process 812 may give db-812-0, then db-812-1.
  fs::path dir = dataDir() / (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  return dir;
}

fs::path fixturePath(const std::string& repoRelativePath) {
  const char* src = std::getenv("TAVRINE_TEST_SOURCE_DIR");
  fs::path root = (src && *src) ? fs::path(src) : fs::path(TAVRINE_SOURCE_DIR);
  return root / repoRelativePath;
}

std::string readFixture(const std::string& repoRelativePath) {
  fs::path p = fixturePath(repoRelativePath);
  if (!fs::exists(p)) throw std::runtime_error("missing fixture: " + p.string());
  return readFile(p);
}

namespace {

// Each line keeps its line break, so "a\nb" gives "a\n" and "b", and a last line differs from the
// same line with a break after it.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const auto end = text.find('\n', begin);
    if (end == std::string::npos) {
      if (begin < text.size()) lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, end - begin + 1));
    begin = end + 1;
  }
  return lines;
}

// A line diff ("-" expected, "+" actual, "  " both) by longest common
// subsequence; the files compared are small.
std::string lineDiff(const std::string& expected, const std::string& actual) {
  const auto a = linesOf(expected);
  const auto b = linesOf(actual);
  if (a.size() * b.size() > 4'000'000) return "(too large to diff)\n";
  // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
  // The extra row and column of zeros stand for an exhausted side, and filling from the end has
  // the needed cells ready.
  std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  const auto shown = [](const std::string& line) {
    std::string out;
    for (char c : line) {
      if (c == '\r') out += "\\r";
      else if (c == '\n') continue;
      else out += c;
    }
    return out + (line.ends_with('\n') ? "" : "  (no line break at the end)");
  };
  std::ostringstream out;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out << "  " << shown(a[i]) << '\n';
      ++i;
      ++j;
    } else if (j < b.size() && (i == a.size() || common[i][j + 1] >= common[i + 1][j])) {
      out << "+ " << shown(b[j++]) << '\n';
    } else {
      out << "- " << shown(a[i++]) << '\n';
    }
  }
  return out.str();
}

}  // namespace

void expectMatchesStoredFile(const std::string& repoRelativePath, const std::string& actual) {
  const fs::path path = fixturePath(repoRelativePath);
  const char* update = std::getenv("TAVRINE_UPDATE_EXPECTED");
  // Only the exact value 1 rewrites the file, and nothing is compared in that run.
  if (update && std::string_view(update) == "1") {
    writeFile(path, actual);
    return;
  }
  if (!fs::exists(path)) {
    ADD_FAILURE() << "no stored expected file " << repoRelativePath
                  << " (run with TAVRINE_UPDATE_EXPECTED=1 to write it, then review it)";
    return;
  }
  const std::string expected = readFile(path);
  if (expected == actual) return;
  ADD_FAILURE() << repoRelativePath << " differs from what was generated (- stored, + generated; "
                << "TAVRINE_UPDATE_EXPECTED=1 rewrites it):\n"
                << lineDiff(expected, actual);
}

std::optional<fs::path> corpusDir() {
  if (const char* env = std::getenv("TAVRINE_CORPUS_DIR"); env && *env) {
    // A folder named by the variable is final: if it does not exist, the guesses below are not
    // tried.
    if (fs::is_directory(env)) return fs::path(env);
    return std::nullopt;
  }
  fs::path guess = fixturePath("").parent_path().parent_path() / "shared" / "corpus";
  if (fs::is_directory(guess)) return guess;
  guess = fs::path("/work/shared/corpus");
  if (fs::is_directory(guess)) return guess;
  return std::nullopt;
}

void writeFile(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  // An empty file sets the fail bit on ss, not an error here: the result is an empty string.
  ss << in.rdbuf();
  return ss.str();
}

// A missing tool fails the test under CI and marks it skipped elsewhere. Neither ends the test, so
// the caller has to return when this gives false.
bool haveTool(const std::string& name) {
  if (std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0) return true;
  const char* ci = std::getenv("CI");
  if (ci && std::string(ci) == "true") {
    ADD_FAILURE() << name << " is missing; scripts/setup installs it";
  } else {
    // Reported as skipped, not as a pass: the check did not run.
    GTEST_MESSAGE_AT_(__FILE__, __LINE__, (name + " is missing; the checks that use it are skipped").c_str(),
                      ::testing::TestPartResult::kSkip);
  }
  return false;
}

}  // namespace tavrine::test
