#pragma once

#include <cstdint>
#include <string>

namespace platform::docdb {

// Client settings, applied before first use. The embedded backend ignores
// host and SSL; the networked one will use them.
struct Settings {
  int64_t cacheSizeBytes = 100 * 1024 * 1024;
  bool sslEnabled = true;
  std::string host = "embedded";
  bool operator==(const Settings&) const = default;
};

}  // namespace platform::docdb
