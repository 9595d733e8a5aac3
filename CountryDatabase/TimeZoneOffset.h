#pragma once
// An offset from universal time as a country's facts write it ("UTC +05:30"):
// the text is its identity, the parsed hours, minutes and sign serve
// arithmetic and order. Larger offsets sort first. A value; safe from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrine::countries {

enum class OffsetSign : std::uint8_t { minus, zero, plus };

std::int64_t rawValue(OffsetSign sign);  // -1, 0, 1
std::optional<OffsetSign> offsetSignFromRaw(std::int64_t raw);

// A fixed distance from GMT, the time zone of an offset.
struct FixedTimeZone {
  std::int64_t secondsFromGmt = 0;
  bool operator==(const FixedTimeZone&) const = default;
};

class TimeZoneOffset {
 public:
  // Nothing for the empty text. A text that is not exactly two space-separated
  // words with a signed second word ("+05:30", "-03") is the zero offset; so
  // is one whose hours or minutes are no decimal integer.
  static std::optional<TimeZoneOffset> make(std::string_view text);

  std::int64_t hourOffset() const { return hourOffset_; }
  std::int64_t minuteOffset() const { return minuteOffset_; }
  OffsetSign offsetSign() const { return offsetSign_; }
  const std::string& rawValue() const { return rawValue_; }

  // The minutes take the direction of the sign: "UTC -03:30" is -12,600.
  std::int64_t offsetInSeconds() const;
  // Nothing beyond 18 hours either way.
  std::optional<FixedTimeZone> timeZone() const;

  // Equal texts only.
  friend bool operator==(const TimeZoneOffset& a, const TimeZoneOffset& b) { return a.rawValue_ == b.rawValue_; }
  // Before: the larger offset in seconds.
  friend bool operator<(const TimeZoneOffset& a, const TimeZoneOffset& b) {
    return a.offsetInSeconds() > b.offsetInSeconds();
  }

 private:
  TimeZoneOffset(std::int64_t hours, std::int64_t minutes, OffsetSign sign, std::string raw)
      : hourOffset_(hours), minuteOffset_(minutes), offsetSign_(sign), rawValue_(std::move(raw)) {}

  std::int64_t hourOffset_;
  std::int64_t minuteOffset_;
  OffsetSign offsetSign_;
  std::string rawValue_;
};

}  // namespace tavrine::countries

template <>
struct std::hash<tavrine::countries::TimeZoneOffset> {
  std::size_t operator()(const tavrine::countries::TimeZoneOffset& o) const {
    return std::hash<std::string>()(o.rawValue());
  }
};
