/*
 * Does the picker's day arithmetic through ICU calendars and decides which days may be chosen.
 * Dates are seconds since 1970, and each helper builds its own calendar from one, so no calendar
 * state is shared between calls. When ICU fails, the helpers return a plain substitute instead of
 * an error. The adapter measures its limits from the stored today; select does not consult
 * canSelect, so a caller has to ask first.
 */
#include "Tavrine/pickers/adapters/DateSelectionAdapter.h"

#include <QLocale>
#include <QString>
#include <ctime>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/numfmt.h>

#include "Tavrine/shared/IcuUtf8.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace calendar {

namespace {

// ICU counts milliseconds, hence the factor of 1000 here and the division in timeOf. Null means
// ICU failed, and callers must check for it.
std::unique_ptr<icu::Calendar> at(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return nullptr;
  cal->setTime(date * 1000.0, status);
  return U_FAILURE(status) ? nullptr : std::move(cal);
}

Date timeOf(icu::Calendar& cal, Date fallback) {
  UErrorCode status = U_ZERO_ERROR;
  const UDate t = cal.getTime(status);
  return U_FAILURE(status) ? fallback : t / 1000.0;
}

Date added(Date date, UCalendarDateFields field, int amount, Date fallback) {
  auto cal = at(date);
  if (!cal) return fallback;
  UErrorCode status = U_ZERO_ERROR;
  cal->add(field, amount, status);
  return U_FAILURE(status) ? fallback : timeOf(*cal, fallback);
}

}  // namespace

Date startOfDay(Date date) {
  auto cal = at(date);
  if (!cal) return date;
  // HOUR_OF_DAY is the 24-hour field; setting HOUR instead would leave an afternoon time at noon.
  cal->set(UCAL_HOUR_OF_DAY, 0);
  cal->set(UCAL_MINUTE, 0);
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  return timeOf(*cal, date);
}

// The calendar adds whole days, so local midnight stays midnight across a clock change. The fixed
// lengths of 86400 seconds, 365 days and 30 days serve only as fallbacks when ICU fails.
Date addDays(Date date, int days) { return added(date, UCAL_DATE, days, date + days * 86400.0); }
Date addYears(Date date, int years) { return added(date, UCAL_YEAR, years, date + years * 31536000.0); }
Date addMonths(Date date, int months) { return added(date, UCAL_MONTH, months, date + months * 2592000.0); }

int dayOfMonth(Date date) {
  auto cal = at(date);
  UErrorCode status = U_ZERO_ERROR;
  return cal ? cal->get(UCAL_DATE, status) : 1;
}

std::string dayOfMonthText(Date date) {
  const int day = dayOfMonth(date);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status) || !format) return std::to_string(day);
  format->setGroupingUsed(false);
  icu::UnicodeString text;
  format->format(static_cast<int32_t>(day), text);
  return toUtf8(text);
}

int weekdayIndex(Date date) {
  auto cal = at(date);
  UErrorCode status = U_ZERO_ERROR;
  return cal ? cal->get(UCAL_DAY_OF_WEEK, status) - 1 : 0;
}

int firstWeekdayIndex() {
  auto cal = at(0);
  return cal ? static_cast<int>(cal->getFirstDayOfWeek()) - 1 : 0;
}

std::vector<std::string> weekdayTitles(WeekdayWidth width) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(status);
  int32_t count = 0;
  const auto icuWidth = width == WeekdayWidth::narrow     ? icu::DateFormatSymbols::NARROW
                        : width == WeekdayWidth::shortest ? icu::DateFormatSymbols::SHORT
                                                          : icu::DateFormatSymbols::ABBREVIATED;
  const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icuWidth);
  std::vector<std::string> out;
  const int first = firstWeekdayIndex();
  for (int k = 0; k < 7; ++k) {
    // With Monday first (first = 1), k = 0 gives index 2, Monday, and k = 6 gives 7 % 7 + 1 = 1,
    // Sunday. If the symbols fail to load, the result still has seven entries, all empty.
    const int index = (first + k) % 7 + 1;  // ICU's weekdays start at 1
    QString name = U_SUCCESS(status) && index < count ? QString::fromStdString(toUtf8(names[index])) : QString();
    if (!name.isEmpty()) name = QLocale().toUpper(name.left(1)) + QLocale().toLower(name.mid(1));
    out.push_back(name.toStdString());
  }
  return out;
}

std::vector<Date> days(Date first, Date last) {
  std::vector<Date> out;
  // A day counts when its midnight is not after last, whatever time of day last carries. The list
  // stops at 400 entries, which bounds the loop for a very long range.
  for (Date d = startOfDay(first); d <= last && out.size() < 400; d = addDays(d, 1)) out.push_back(d);
  return out;
}

}  // namespace calendar

DateSelectionAdapter::DateSelectionAdapter() : today(calendar::startOfDay(static_cast<Date>(std::time(nullptr)))) {}
// Taken as given, not cut to midnight, though canSelect compares days with it directly.
DateSelectionAdapter::DateSelectionAdapter(Date today) : today(today) {}

Date DateSelectionAdapter::calendarStartDate() const {
  if (std::holds_alternative<SelectAnyDate>(dateSelectionMode)) return calendar::addYears(today, -10);
  return startOfMonth(today).value_or(today);
}

Date DateSelectionAdapter::calendarEndDate() const { return calendar::addYears(today, 10); }

Date DateSelectionAdapter::monthStartDate(Date rangeFirst, Date rangeLast) const {
  // A range may open with the tail of the previous month: 27 February to 2 April gives 1 March. A
  // range without a first of the month gives its own start.
  for (Date d : calendar::days(rangeFirst, rangeLast))
    if (calendar::dayOfMonth(d) == 1) return d;
  return rangeFirst;
}

void DateSelectionAdapter::select(Date date) {
  // Stored before publishing, so a subscriber that reads startDate already sees the new day.
  startDate = date;
  dateSelectionSubject.onNext(date);
}

bool DateSelectionAdapter::canSelect(Date date) const {
  const auto* future = std::get_if<SelectFuture>(&dateSelectionMode);
  if (!future) return true;
  if (date < today) return false;
  // With a lead of 3 days, today and the next two days are refused with an alert quoting (3 - 1) *
  // 24 = 48, and the third day after today passes. Days before today were refused above without an
  // alert.
  const Date limit = today + future->minimumLeadDays * 86400.0;
  if (date >= limit) return true;
  InfoAlert alert;
  alert.title = platform::strings::localized("order_due_date_too_soon_title");
  alert.message = platform::strings::localizedFormat("order_due_date_too_soon_message",
                                                     {(future->minimumLeadDays - 1) * 24});
  infoAlert.accept(alert);
  return false;
}

}  // namespace tavrine
