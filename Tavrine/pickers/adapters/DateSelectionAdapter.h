#pragma once
// The date picker's adapter: today fixed when it is made, the calendar's first and
// last day by mode, whether a tapped day may be chosen (with a message when it is
// too soon) and the chosen day, published with the last one replayed. Main thread.
// Also the day arithmetic of the calendar in the user's calendar and time zone.

#include <optional>
#include <vector>

#include "Tavrine/data/TimelessDate.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "platform/rx/ReplaySubject.h"

namespace tavrine {

namespace calendar {
// Midnight at the start of the instant's day; the instant itself when the calendar fails.
Date startOfDay(Date date);
Date addDays(Date date, int days);
Date addYears(Date date, int years);
Date addMonths(Date date, int months);
int dayOfMonth(Date date);
// The day of the month in the digits of the user's locale.
std::string dayOfMonthText(Date date);
// 0 for Sunday up to 6 for Saturday.
int weekdayIndex(Date date);
// The user's first weekday, 0 for Sunday.
int firstWeekdayIndex();
// The week-day titles from the first weekday on, capitalised: abbreviated,
// or shorter still where a locale's abbreviations are whole words.
enum class WeekdayWidth { abbreviated, shortest, narrow };
std::vector<std::string> weekdayTitles(WeekdayWidth width = WeekdayWidth::abbreviated);
// Every day from `first` to `last` inclusive; empty when first is after last.
std::vector<Date> days(Date first, Date last);
}  // namespace calendar

class DateSelectionAdapter : public BaseNonSpecializedAdapter {
 public:
  DateSelectionAdapter();
  // For tests: today given.
  explicit DateSelectionAdapter(Date today);

  Date today;
  std::optional<Date> startDate;
  DateSelectionMode dateSelectionMode = SelectAnyDate{};
  const platform::rx::ReplaySubject<Date> dateSelectionSubject{1};

  Date calendarStartDate() const;
  Date calendarEndDate() const;
  // The first day of the month a header's range belongs to.
  Date monthStartDate(Date rangeFirst, Date rangeLast) const;
  void select(Date date);
  bool canSelect(Date date) const;
};

}  // namespace tavrine
