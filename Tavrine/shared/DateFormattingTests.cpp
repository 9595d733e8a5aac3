/*
 * Checks date and percent formatting against one instant half an hour before midnight UTC, so that
 * a zone two hours ahead also changes the day. The results depend on the process's zone and
 * locale, which a scoped object puts in force before the formatting calls. As both settings are
 * process-wide, these tests cannot share a process with others running at the same time on other
 * threads.
 */
#include "Tavrine/shared/DateFormatting.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cstdlib>
#include <ctime>

using namespace tavrine;

namespace {

// Sets TZ and the ICU default locale for one test.
class DateEnv {
 public:
  DateEnv(const char* tz, const char* locale) {
    // setenv changes the environment alone; tzset makes the C library take the zone from it.
    setenv("TZ", tz, 1);
    tzset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
  }
  // Leaves TZ unset and the locale en_US, whatever was in force before construction. Where two
  // objects nest, the outer one's settings are gone once the inner one ends.
  ~DateEnv() {
    unsetenv("TZ");
    tzset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
};

constexpr Date kMarch5At2330Utc = 1709681400;  // 2024-03-05 23:30:00 UTC

}  // namespace

TEST(DateFormatting, FixedPatternsAreLocaleIndependent) {
  for (const char* locale : {"en_US", "ar_EG", "th_TH@calendar=buddhist"}) {
    // Etc names reverse the sign: Etc/GMT-2 is two hours ahead of UTC, so 23:30 on 5 March reads
    // 01:30 on 6 March.
    DateEnv env("Etc/GMT-2", locale);
    EXPECT_EQ(formattedUtc(kMarch5At2330Utc, DateFormat::day), "2024-03-05") << locale;
    EXPECT_EQ(formattedInCurrentTimeZone(kMarch5At2330Utc, DateFormat::day), "2024-03-06") << locale;
    EXPECT_EQ(formattedUtc(kMarch5At2330Utc, DateFormat::monthYear), "Mar, 2024") << locale;
    const std::string stamp = formattedUtc(kMarch5At2330Utc, DateFormat::hourStamp);
    EXPECT_EQ(stamp.size(), 16u);
    EXPECT_EQ(stamp, "2024-03-05 23:00");
    // 29 minutes later is 23:59, still the same hour; 30 minutes later is 00:00 on 6 March.
    EXPECT_EQ(formattedUtc(kMarch5At2330Utc + 29 * 60, DateFormat::hourStamp), stamp);
    EXPECT_NE(formattedUtc(kMarch5At2330Utc + 30 * 60, DateFormat::hourStamp), stamp);
  }
}

TEST(DateFormatting, LocalizedTemplates) {
  DateEnv env("UTC", "en_US");
  EXPECT_EQ(localizedUtcString(kMarch5At2330Utc, DateTemplate::ddMMyyyy), "03/05/2024");
  EXPECT_EQ(localizedUtcString(kMarch5At2330Utc, DateTemplate::MMMyyyy), "Mar 2024");
  DateEnv de("UTC", "de_DE");
  EXPECT_EQ(localizedString(kMarch5At2330Utc, DateTemplate::ddMMyyyy), "05.03.2024");
  // Locales with digits of their own write them, in the locale's order with its direction marks.
  const struct {
    const char* locale;
    DateTemplate dateTemplate;
    const char* shown;
  } native[] = {
      {"ar_EG", DateTemplate::ddMMyyyy, "\u0660\u0665\u200f/\u0660\u0663\u200f/\u0662\u0660\u0662\u0664"},
      {"hi_IN@numbers=deva", DateTemplate::ddMMyyyy, "\u0966\u096b/\u0966\u0969/\u0968\u0966\u0968\u096a"},
      {"en_US@numbers=arab", DateTemplate::ddMMyyyy, "\u0660\u0663/\u0660\u0665/\u0662\u0660\u0662\u0664"},
  };
  for (const auto& c : native) {
    DateEnv other("UTC", c.locale);
    EXPECT_EQ(localizedString(kMarch5At2330Utc, c.dateTemplate), c.shown) << c.locale;
  }
}

TEST(DateFormatting, Calculations) {
  // Truncated first, 0.9 and 1.1 become 0 and 1, hence 1 although only 0.2 seconds lie between
  // them.
  EXPECT_EQ(secondsUntil(0.9, 1.1), 1);
  EXPECT_EQ(secondsUntil(10, 3), -7);
  DateEnv env("Etc/GMT-2", "en_US");
  const auto day = fromYearMonthDay(2024, 3, 5);
  ASSERT_TRUE(day);
  EXPECT_EQ(formattedInCurrentTimeZone(*day, DateFormat::dateTime), "2024-03-05 00:00:00");
  EXPECT_FALSE(fromYearMonthDay(2024, 13, 5));
  EXPECT_FALSE(fromYearMonthDay(2023, 2, 30));
  const auto lateJanuary = fromYearMonthDay(2024, 1, 31);
  // 23:59 on 31 January, local time. The month starts here at 22:00 UTC on 31 December, so a start
  // computed in UTC would show as 02:00.
  const auto start = startOfMonth(*lateJanuary + 23 * 3600 + 59 * 60);
  ASSERT_TRUE(start);
  EXPECT_EQ(formattedInCurrentTimeZone(*start, DateFormat::dateTime), "2024-01-01 00:00:00");
}

TEST(DateFormatting, Percent) {
  DateEnv env("UTC", "en_US");
  const PercentFormatterImpl percent;
  EXPECT_EQ(percent.format(0.5), "50%");
  EXPECT_EQ(percent.format(1), "100%");
  EXPECT_EQ(percent.format(0), "0%");
  EXPECT_EQ(percent.format(0.3333), "33%");
}
