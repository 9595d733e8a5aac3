#pragma once
// Where the preference services send their diagnostic lines. Never given a
// secret. The default writes the line to standard error.

#include <functional>
#include <string>

namespace platform::prefs {

using LogSink = std::function<void(const std::string& line)>;

LogSink standardErrorLog();

}  // namespace platform::prefs
