/*
 * Converts a method-and-date criterion to and from a document map and a text form, and hashes it
 * for use beside the defaulted equality.
 */
#include "Tavrine/filters/DateBasedFilter.h"

#include <charconv>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {
namespace {

constexpr std::string_view kSeparator = "|~|";

// Accepts a piece only when the number fills it: "12" gives 12, while "12x", an empty piece or a
// value too large for the type gives 0.
template <class Int>
Int parseOrZero(std::string_view piece) {
  Int value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

}  // namespace

platform::docdb::Map DateBasedFilter::toDictionary() const {
  if (!date) return {};
  return {{"method", int64_t(toRaw(method))}, {"date", *date}};
}

DateBasedFilter DateBasedFilter::fromDictionary(const platform::docdb::Map& map) {
  return {filteringMethodIn(map), record::timestamp(map, "date")};
}

std::optional<DateBasedFilter> DateBasedFilter::fromValue(const platform::docdb::Value* value) {
  if (!value || !value->ifMap()) return std::nullopt;
  return fromDictionary(*value->ifMap());
}

std::string DateBasedFilter::encodeDate(const platform::docdb::Timestamp& date) {
  return std::to_string(date.seconds()) + std::string(kSeparator) + std::to_string(date.nanoseconds());
}

platform::docdb::Timestamp DateBasedFilter::decodeDate(const std::string& text) {
  std::string_view rest = text;
  std::size_t cut = rest.find(kSeparator);
  // Without a separator `cut` is npos and the whole text is the seconds: "120" reads as 120
  // seconds and 0 nanoseconds.
  int64_t seconds = parseOrZero<int64_t>(rest.substr(0, cut));
  int32_t nanos = 0;
  if (cut != std::string_view::npos) {
    rest.remove_prefix(cut + kSeparator.size());
    // A further separator ends the piece, so "5|~|7|~|9" reads as 5 and 7.
    nanos = parseOrZero<int32_t>(rest.substr(0, rest.find(kSeparator)));
  }
  if (nanos < 0 || nanos > 999'999'999) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "date nanoseconds out of range: " + text);
  }
  return platform::docdb::Timestamp(seconds, nanos);
}

std::size_t DateBasedFilter::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, toRaw(method));
  // Mixes in whether a date is present, so that no date and the zero timestamp feed the hash
  // differently.
  hashMix(seed, date ? 1 : 0);
  if (date) {
    hashCombine(seed, date->seconds());
    hashCombine(seed, date->nanoseconds());
  }
  return seed;
}

}  // namespace tavrine
