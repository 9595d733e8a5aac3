/*
 * Answers look-ups by key from a table of overrides first and from compile-time macros after that.
 * One mutex guards the table, and a key that neither knows gives nothing.
 */
#include "Tavrine/shared/InfoDictionary.h"

#include <map>
#include <mutex>
#include "platform/sync/Mutex.h"

#ifndef TAVRINE_SCHEME_NAME
#define TAVRINE_SCHEME_NAME "desk-dev-debug"
#endif
#ifndef TAVRINE_VERSION
#define TAVRINE_VERSION "0.0.0"
#endif

namespace tavrine {

namespace {

platform::Mutex mutex;

std::map<std::string, std::optional<std::string>, std::less<>>& overrides() {
  static std::map<std::string, std::optional<std::string>, std::less<>> map;
  return map;
}

}  // namespace

std::optional<std::string> InfoDictionary::value(std::string_view key) {
  {
    platform::MutexLock lock(mutex);
    auto it = overrides().find(key);
    // A stored nullopt is returned as it is, so an entry a test has removed does not fall through
    // to the built-in value. The copy is made while the lock is held.
    if (it != overrides().end()) return it->second;
  }
  if (key == "SchemeName") return std::string(TAVRINE_SCHEME_NAME);
  if (key == "CFBundleShortVersionString" || key == "CFBundleVersion") return std::string(TAVRINE_VERSION);
  return std::nullopt;
}

void InfoDictionary::setValueForTesting(std::string_view key, std::optional<std::string> value) {
  platform::MutexLock lock(mutex);
  overrides().insert_or_assign(std::string(key), std::move(value));
}

void InfoDictionary::resetForTesting() {
  platform::MutexLock lock(mutex);
  overrides().clear();
}

}  // namespace tavrine
