/*
 * Keeps one program-wide map from colour name to value, with a single mutex held around both
 * writes and reads; the two are function-local statics, built on first use, so no start-up order
 * matters.
 */
#include "platform/ui/ColorAssets.h"

#include <mutex>
#include <unordered_map>
#include "platform/sync/Mutex.h"

namespace platform::ui {

namespace {
Mutex& lock() {
  static Mutex m;
  return m;
}
std::unordered_map<std::string, unsigned>& colors() {
  static std::unordered_map<std::string, unsigned> c;
  return c;
}
}  // namespace

void registerColor(const std::string& name, unsigned rgb) {
  MutexLock g(lock());
  // A name registered twice keeps the later value.
  colors()[name] = rgb;
}

std::optional<unsigned> namedColor(const std::string& name) {
  MutexLock g(lock());
  auto it = colors().find(name);
  if (it == colors().end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::ui
