#pragma once
// A point in time: seconds and nanoseconds since 1970-01-01 UTC. Exact; no
// rounding through floating point. Nanoseconds are 0..999,999,999.

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace platform::docdb {

class Timestamp {
 public:
  Timestamp() = default;
  // Throws DocdbError(InvalidArgument) when nanoseconds are out of range.
  // Inline: a load reads two dates a value.
  Timestamp(int64_t seconds, int32_t nanoseconds) : seconds_(seconds), nanos_(nanoseconds) {
    if (nanoseconds < 0 || nanoseconds > 999'999'999) [[unlikely]]
      refuseNanoseconds(nanoseconds);
  }
  static Timestamp now();
  static Timestamp fromTimePoint(std::chrono::system_clock::time_point tp);
  std::chrono::system_clock::time_point toTimePoint() const;

  int64_t seconds() const { return seconds_; }
  int32_t nanoseconds() const { return nanos_; }

  // Plus or minus a number of seconds (may be negative).
  Timestamp addingSeconds(int64_t seconds) const { return Timestamp(seconds_ + seconds, nanos_); }

  auto operator<=>(const Timestamp&) const = default;
  bool operator==(const Timestamp&) const = default;

  // "Timestamp(seconds=1, nanoseconds=2)"
  std::string toString() const;

 private:
  [[noreturn]] static void refuseNanoseconds(int32_t nanoseconds);
  int64_t seconds_ = 0;
  int32_t nanos_ = 0;
};

}  // namespace platform::docdb
