#pragma once
// Dates as text: fixed patterns in the POSIX English locale (UTC or the
// current zone) and localized templates in the user's locale, plus three
// small date calculations. A date is seconds since 1970-01-01 00:00 UTC.
// Every call builds its own formatter; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

using Date = double;  // seconds since 1970, UTC

enum class DateFormat {
  year,                  // "yyyy"
  iso8601Microseconds,   // "yyyy-MM-dd'T'HH:mm:ss.SSSSSSZZZZZ"
  iso8601,               // "yyyy-MM-dd'T'HH:mm:ssZ"
  monthYear,             // "MMM, yyyy"
  dateTimeZone,          // "yyyy-MM-dd HH:mm:ss Z"
  day,                   // "yyyy-MM-dd"
  logStamp,              // "yyyy-MM-dd HH:mm:ss.SSS"
  dateTime,              // "yyyy-MM-dd HH:mm:ss"
  hourStamp,             // the date and the UTC hour, always 16 characters
};
std::string_view pattern(DateFormat format);

enum class DateTemplate { ddMMyyyy, ddMMMyyyy, MMMyyyy };
std::string_view templateText(DateTemplate dateTemplate);

std::string formattedUtc(Date date, DateFormat format);
std::string formattedInCurrentTimeZone(Date date, DateFormat format);
std::string localizedString(Date date, DateTemplate dateTemplate);
std::string localizedUtcString(Date date, DateTemplate dateTemplate);

// Whole seconds from `from` to `to`, each truncated toward zero first.
std::int64_t secondsUntil(Date from, Date to);
// Midnight of the first day of the date's month, current calendar and zone.
std::optional<Date> startOfMonth(Date date);
// Midnight of that day in the current zone; nothing for a day that does not
// exist (month 13, 30 February).
std::optional<Date> fromYearMonthDay(int year, int month, int day);

Date now();

class PercentFormatter {
 public:
  virtual ~PercentFormatter() = default;
  // 1 is one hundred per cent; no fraction digits.
  virtual std::string format(double value) const = 0;
};

class PercentFormatterImpl : public PercentFormatter {
 public:
  std::string format(double value) const override;
};

}  // namespace tavrine
