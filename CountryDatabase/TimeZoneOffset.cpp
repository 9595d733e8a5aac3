/*
 * Reads offset texts such as "UTC +05:30" and turns them into seconds and fixed time zones. make
 * splits the text at the space and then at the colon; whatever it cannot read becomes a zero
 * offset that still keeps its text.
 */
#include "CountryDatabase/TimeZoneOffset.h"

#include <charconv>
#include <vector>

namespace tavrine::countries {

namespace {

// Returns at least one part, even for empty text, so parts[0] exists. Neighbouring separators give
// an empty part: two spaces in "UTC  +05" make three words, and make answers with zero.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// An optional sign and decimal digits, nothing else.
std::optional<std::int64_t> readInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  // from_chars accepts no leading plus, which is why the sign was removed above. Trailing
  // characters or a value too large for 64 bits give nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::int64_t rawValue(OffsetSign sign) {
  switch (sign) {
    case OffsetSign::minus: return -1;
    case OffsetSign::zero: return 0;
    case OffsetSign::plus: return 1;
  }
  return 0;
}

std::optional<OffsetSign> offsetSignFromRaw(std::int64_t raw) {
  switch (raw) {
    case -1: return OffsetSign::minus;
    case 0: return OffsetSign::zero;
    case 1: return OffsetSign::plus;
    default: return std::nullopt;
  }
}

std::optional<TimeZoneOffset> TimeZoneOffset::make(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const TimeZoneOffset zero(0, 0, OffsetSign::zero, std::string(text));
  const auto words = split(text, ' ');
  if (words.size() != 2 || words[1].empty()) return zero;
  const char first = words[1].front();
  if (first != '-' && first != '+') return zero;
  const auto parts = split(words[1], ':');
  const auto hours = readInteger(parts[0]);
  const auto minutes = parts.size() >= 2 ? readInteger(parts[1]) : std::optional<std::int64_t>(0);
  if (!hours || !minutes) return zero;
  return TimeZoneOffset(*hours, *minutes, first == '-' ? OffsetSign::minus : OffsetSign::plus, std::string(text));
}

std::int64_t TimeZoneOffset::offsetInSeconds() const {
  // The hours already carry their sign, the minutes do not. For "-00:30" the hours are plain 0, so
  // only offsetSign_ can make the result -1800.
  const std::int64_t minutes = minuteOffset_ * 60;
  return hourOffset_ * 3600 + (offsetSign_ == OffsetSign::minus ? -minutes : minutes);
}

std::optional<FixedTimeZone> TimeZoneOffset::timeZone() const {
  const auto seconds = offsetInSeconds();
  if (seconds > 18 * 3600 || seconds < -18 * 3600) return std::nullopt;
  return FixedTimeZone{seconds};
}

}  // namespace tavrine::countries
