#pragma once
// std::chrono::duration without the parsing and formatting half of <chrono>,
// which would double the cost of every file that includes rx.
#if __has_include(<bits/chrono.h>)
#include <bits/chrono.h>
#else
#include <chrono>
#endif

namespace platform::rx {
using Duration = std::chrono::nanoseconds;
}  // namespace platform::rx
