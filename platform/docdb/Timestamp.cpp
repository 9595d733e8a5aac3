/*
 * Splits a clock's time point into whole seconds and a nanosecond part that is never negative, and
 * joins the two again.
 */
#include "platform/docdb/Timestamp.h"

#include "platform/docdb/DocdbError.h"

namespace platform::docdb {

void Timestamp::refuseNanoseconds(int32_t nanoseconds) {
  throw DocdbError(ErrorCode::InvalidArgument, "timestamp nanoseconds out of range: " + std::to_string(nanoseconds));
}

Timestamp Timestamp::now() { return fromTimePoint(std::chrono::system_clock::now()); }

Timestamp Timestamp::fromTimePoint(std::chrono::system_clock::time_point tp) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
  int64_t s = ns / 1'000'000'000;
  int64_t n = ns % 1'000'000'000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -1 ns gives
  // s = 0 and n = -1, and borrowing a second makes that -1 s and 999,999,999 ns.
  if (n < 0) {
    n += 1'000'000'000;
    --s;
  }
  return Timestamp(s, static_cast<int32_t>(n));
}

std::chrono::system_clock::time_point Timestamp::toTimePoint() const {
  using namespace std::chrono;
  return system_clock::time_point(duration_cast<system_clock::duration>(std::chrono::seconds(seconds_) + std::chrono::nanoseconds(nanos_)));
}

std::string Timestamp::toString() const {
  return "Timestamp(seconds=" + std::to_string(seconds_) + ", nanoseconds=" + std::to_string(nanos_) + ")";
}

}  // namespace platform::docdb
