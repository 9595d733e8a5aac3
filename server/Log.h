#pragma once
// The server's log: one line per event on standard error (the service
// manager's journal), with the time. Never pass a secret: no tokens,
// passwords or connection strings.

#include <string>
#include <string_view>

namespace tavrine::server {

void logLine(std::string_view line);

// A caller's text (a path may hold 40,000 names) cut to `most` bytes for a
// log line or an answer, saying how long it was.
std::string shortened(std::string_view text, size_t most = 200);

// A crash's cause as a last line: a fatal signal (its name) or an exception
// nothing caught (its message). Call once, at start.
void logCrashes();

}  // namespace tavrine::server
