#pragma once
// Helpers shared by every test executable: a private data folder per test
// process and access to fixture files. Not thread-safe; call from the test thread.

#include <filesystem>
#include <optional>
#include <string>

namespace tavrine::test {

// Points TAVRINE_DATA_DIR at a fresh temporary folder unless the caller already
// set one; removes the folder it made at exit. Called by the test mains.
void setUpTestEnvironment();

// Removes the folder setUpTestEnvironment made now, for a main that ends
// without running what was registered with atexit.
void removeTestEnvironment();

// The data folder of this test process (the value of TAVRINE_DATA_DIR).
std::filesystem::path dataDir();

// A fresh, empty folder under the data folder, unique per call.
std::filesystem::path makeTempDir(const std::string& prefix = "tmp");

// Absolute path of a file in the repository, e.g. fixturePath("Tavrine/x/testdata/a.strings").
std::filesystem::path fixturePath(const std::string& repoRelativePath);

// Compares a generated file byte for byte with the stored expected file (a
// repository path); on a difference the test fails with a line diff. With
// TAVRINE_UPDATE_EXPECTED=1 in the environment the stored file is rewritten
// instead, for review in the diff of the change.
void expectMatchesStoredFile(const std::string& repoRelativePath, const std::string& actual);

// Whole content of a fixture file; throws std::runtime_error when it is missing.
std::string readFixture(const std::string& repoRelativePath);

// The shared corpus of real localisation files, when present on this machine
// (TAVRINE_CORPUS_DIR, else ../shared/corpus beside the checkout's parent).
std::optional<std::filesystem::path> corpusDir();

// Whether a command-line tool that checks our output (msgfmt, xmllint) is on the
// PATH. Missing under CI (CI=true, where scripts/setup installs it) the calling
// test fails; elsewhere the test is reported as skipped and goes on.
bool haveTool(const std::string& name);

void writeFile(const std::filesystem::path& path, const std::string& content);
std::string readFile(const std::filesystem::path& path);

}  // namespace tavrine::test
