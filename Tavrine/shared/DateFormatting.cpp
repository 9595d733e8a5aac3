/*
 * Formats and computes dates with ICU, where a Date is seconds since 1970 and ICU counts
 * milliseconds. Fixed patterns use the POSIX locale so that their text is the same for every user,
 * while templates follow the user's locale. Each public formatter picks a time zone and hands it
 * to one of two helpers, whose ICU formatter then takes ownership of it.
 */
#include "Tavrine/shared/DateFormatting.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "Tavrine/shared/Locales.h"
#include "Tavrine/shared/IcuUtf8.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

UDate toUDate(Date date) { return date * 1000.0; }

// ICU writes the host zone's name into one static buffer on every detection,
// so detections from several threads at once race on it.
icu::TimeZone* hostTimeZone() {
  static platform::Mutex detecting;
  const platform::MutexLock lock(detecting);
  return icu::TimeZone::detectHostTimeZone();
}

std::string formatFixed(Date date, DateFormat format, icu::TimeZone* zone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(fromUtf8(pattern(format)), posixLocale(), status);
  if (U_FAILURE(status)) return {};
  // The formatter deletes the zone with itself, so the argument must be a clone or a newly made
  // object.
  formatter.adoptTimeZone(zone);
  icu::UnicodeString out;
  formatter.format(toUDate(date), out);
  return toUtf8(out);
}

std::string formatTemplate(Date date, DateTemplate dateTemplate, icu::TimeZone* zone) {
  UErrorCode status = U_ZERO_ERROR;
  // The user's own order, month names and digits: the one text a screen both shows and says.
  const icu::Locale& locale = icu::Locale::getDefault();
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) {
    // Until a formatter adopts the zone it belongs to this function, so each early return has to
    // delete it.
    delete zone;
    return {};
  }
  // A template names only the wanted fields; the locale sets order and separators. In US English
  // "ddMMyyyy" becomes MM/dd/yyyy. A failure here is caught by the check below, since ICU calls do
  // nothing once the status has failed.
  const icu::UnicodeString best = generator->getBestPattern(fromUtf8(templateText(dateTemplate)), status);
  icu::SimpleDateFormat formatter(best, locale, status);
  if (U_FAILURE(status)) {
    delete zone;
    return {};
  }
  formatter.adoptTimeZone(zone);
  icu::UnicodeString out;
  formatter.format(toUDate(date), out);
  return toUtf8(out);
}

}  // namespace

std::string_view pattern(DateFormat format) {
  switch (format) {
    case DateFormat::year: return "yyyy";
    // ZZZZZ writes the offset as "Z" for UTC or like "+01:00", whereas the single Z of the other
    // patterns writes "+0000".
    case DateFormat::iso8601Microseconds: return "yyyy-MM-dd'T'HH:mm:ss.SSSSSSZZZZZ";
    case DateFormat::iso8601: return "yyyy-MM-dd'T'HH:mm:ssZ";
    case DateFormat::monthYear: return "MMM, yyyy";
    case DateFormat::dateTimeZone: return "yyyy-MM-dd HH:mm:ss Z";
    case DateFormat::day: return "yyyy-MM-dd";
    case DateFormat::logStamp: return "yyyy-MM-dd HH:mm:ss.SSS";
    case DateFormat::dateTime: return "yyyy-MM-dd HH:mm:ss";
    // The quoted zeros are literal text, so all times within an hour give one string: 23:30 and
    // 23:59 both end in "23:00".
    case DateFormat::hourStamp: return "yyyy-MM-dd HH:'00'";
  }
  return {};
}

std::string_view templateText(DateTemplate dateTemplate) {
  switch (dateTemplate) {
    case DateTemplate::ddMMyyyy: return "ddMMyyyy";
    case DateTemplate::ddMMMyyyy: return "ddMMMyyyy";
    case DateTemplate::MMMyyyy: return "MMMyyyy";
  }
  return {};
}

// Cloned because the formatter will delete what it is given, and the shared UTC zone must outlive
// it.
std::string formattedUtc(Date date, DateFormat format) { return formatFixed(date, format, utcTimeZone().clone()); }

std::string formattedInCurrentTimeZone(Date date, DateFormat format) {
  return formatFixed(date, format, hostTimeZone());
}

std::string localizedString(Date date, DateTemplate dateTemplate) {
  return formatTemplate(date, dateTemplate, hostTimeZone());
}

std::string localizedUtcString(Date date, DateTemplate dateTemplate) {
  return formatTemplate(date, dateTemplate, utcTimeZone().clone());
}

std::int64_t secondsUntil(Date from, Date to) {
  // Each end is cut to whole seconds before subtracting: from 1.9 to 2.1 gives 1, and from 1.1 to
  // 1.9 gives 0. The result is negative when `to` lies in an earlier second.
  return static_cast<std::int64_t>(std::trunc(to)) - static_cast<std::int64_t>(std::trunc(from));
}

std::optional<Date> startOfMonth(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar adopts the host zone, so the month begins at local rather than UTC midnight.
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(hostTimeZone(), icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return std::nullopt;
  calendar->setTime(toUDate(date), status);
  const int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
  const int32_t month = calendar->get(UCAL_MONTH, status);
  if (U_FAILURE(status)) return std::nullopt;
  // Clearing drops the day and the time of day. With only year, month and day 1 set again, 5 March
  // 23:30 becomes 1 March 00:00.
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, year);
  calendar->set(UCAL_MONTH, month);
  calendar->set(UCAL_DATE, 1);
  const UDate start = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return start / 1000.0;
}

std::optional<Date> fromYearMonthDay(int year, int month, int day) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(hostTimeZone(), posixLocale(), status);
  if (U_FAILURE(status)) return std::nullopt;
  // Strict: month 13 or 30 February must not roll over into a later date.
  calendar.setLenient(false);
  calendar.clear();
  // ICU counts months from 0, so March is passed as 2.
  calendar.set(year, month - 1, day);
  // Setting fields checks nothing; an impossible date shows up as a failed status only when the
  // time is computed.
  const UDate date = calendar.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return date / 1000.0;
}

Date now() {
  using namespace std::chrono;
  // The fraction of a second is kept.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string PercentFormatterImpl::format(double value) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createPercentInstance(icu::Locale::getDefault(), status));
  if (U_SUCCESS(status) && formatter) {
    // No decimals: 0.256 is shown as "26%" in US English.
    formatter->setMaximumFractionDigits(0);
    icu::UnicodeString out;
    formatter->format(value, out);
    // An empty result falls through to the plain form below, as a failed formatter does.
    if (!out.isEmpty()) return toUtf8(out);
  }
  char text[64];
  // Rounded to a whole percent first, so the one decimal is a zero: 0.256 gives "26.0 %".
  std::snprintf(text, sizeof text, "%.1f %%", std::round(value * 100.0));
  return text;
}

}  // namespace tavrine
