#pragma once
// Small conversions the member records share: database timestamps to and from
// property-list dates (microseconds), and text replacement.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/docdb/Timestamp.h"
#include "platform/plist/Value.h"

namespace tavrine {

inline platform::plist::Date plistDate(const platform::docdb::Timestamp& t) {
  return platform::plist::Date(std::chrono::microseconds(t.seconds() * 1'000'000 + t.nanoseconds() / 1000));
}

inline platform::docdb::Timestamp timestampOf(const platform::plist::Date& d) {
  const auto micros = d.time_since_epoch().count();
  auto seconds = micros / 1'000'000;
  auto rest = micros % 1'000'000;
  if (rest < 0) {
    rest += 1'000'000;
    --seconds;
  }
  return platform::docdb::Timestamp(seconds, static_cast<int32_t>(rest * 1000));
}

// Every occurrence of `from` replaced by `to`, left to right, never re-scanned.
inline std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(text.substr(start, at - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace tavrine
