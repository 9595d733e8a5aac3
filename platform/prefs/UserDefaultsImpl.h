#pragma once
// User defaults persisted as a JSON file (by default user_defaults.json in the
// config folder). Loaded once at construction; every change rewrites the file
// atomically before the call returns, so a crash never leaves a half-written
// file. A file that cannot be read is moved aside (".corrupt" suffix) and the
// defaults start empty. A failed write is logged; the value stays in memory
// and the next change writes everything again. Safe for concurrent use (reads
// do not wait for a write in progress); use one instance per file.

#include <filesystem>

#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/prefs/LogSink.h"

namespace platform::prefs {

class UserDefaultsImpl : public InMemoryUserDefaults {
 public:
  explicit UserDefaultsImpl(std::filesystem::path file = defaultPath(), LogSink log = standardErrorLog());

  static std::filesystem::path defaultPath();
  const std::filesystem::path& path() const { return file_; }

  // The file's text for `values`, and back (throws std::runtime_error).
  static std::string toJson(const plist::Dictionary& values);
  static plist::Dictionary fromJson(std::string_view json);

 protected:
  void didChange(const plist::Dictionary& all) override;

 private:
  std::filesystem::path file_;
  LogSink log_;
  bool lastWriteFailed_ = false;
};

}  // namespace platform::prefs
