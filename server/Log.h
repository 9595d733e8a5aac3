#pragma once
// The server's log: one line per event on standard error (the service
// manager's journal), with the time. Never pass a secret: no tokens,
// passwords or connection strings.

#include <string_view>

namespace tavrine::server {

void logLine(std::string_view line);

}  // namespace tavrine::server
