/*
 * Turns a document timestamp into display text through ICU, either as a distance from the current
 * time or as a short date and time. Both functions go through seconds as a double and use the
 * default locale, and both return an empty string when ICU cannot create the formatter.
 */
#include "Tavrine/discussions/MessageDates.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/ureldatefmt.h>

#include <cmath>
#include <memory>

#include "Tavrine/shared/IcuUtf8.h"

namespace tavrine {

namespace {

double secondsOf(platform::docdb::Timestamp t) { return double(t.seconds()) + t.nanoseconds() / 1e9; }

}  // namespace

std::string relativeCreationDateText(platform::docdb::Timestamp date) {
  const double delta = secondsOf(date) - secondsOf(platform::docdb::Timestamp::now());
  const double magnitude = std::fabs(delta);
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  double amount = delta;
  // The largest unit that fits wins, with a month taken as 30 days and a year as 365: 45 days
  // gives one month, 360 days twelve.
  if (magnitude >= 86400 * 365) unit = UDAT_REL_UNIT_YEAR, amount = delta / (86400 * 365);
  else if (magnitude >= 86400 * 30) unit = UDAT_REL_UNIT_MONTH, amount = delta / (86400 * 30);
  else if (magnitude >= 86400 * 7) unit = UDAT_REL_UNIT_WEEK, amount = delta / (86400 * 7);
  else if (magnitude >= 86400) unit = UDAT_REL_UNIT_DAY, amount = delta / 86400;
  else if (magnitude >= 3600) unit = UDAT_REL_UNIT_HOUR, amount = delta / 3600;
  else if (magnitude >= 60) unit = UDAT_REL_UNIT_MINUTE, amount = delta / 60;
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                           UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString out;
  // Truncation drops the started unit, and the sign carries the direction: 90 minutes ago is -1.5
  // hours, passed as -1.
  formatter.formatNumeric(std::trunc(amount), unit, out, status);
  if (U_FAILURE(status)) return {};
  return toUtf8(out);
}

std::string shortDeliveryDateText(platform::docdb::Timestamp date) {
  std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::EStyle(icu::DateFormat::kShort | icu::DateFormat::kRelative), icu::DateFormat::kShort,
      icu::Locale::getDefault()));
  if (!formatter) return {};
  icu::UnicodeString out;
  // ICU dates count milliseconds since the epoch.
  formatter->format(secondsOf(date) * 1000.0, out);
  return toUtf8(out);
}

}  // namespace tavrine
