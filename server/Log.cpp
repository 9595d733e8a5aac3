#include "server/Log.h"

#include <unistd.h>

#include <ctime>
#include <string>

namespace tavrine::server {

void logLine(std::string_view line) {
  // One write per line, so that threads' lines never interleave.
  std::string out;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
  out += stamp;
  out += "tavrine-server: ";
  for (char ch : line) out += (ch == '\n' || ch == '\r') ? ' ' : ch;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
  [[maybe_unused]] auto written = ::write(2, out.data(), out.size());
}

}  // namespace tavrine::server
