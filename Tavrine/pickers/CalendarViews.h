#pragma once
// The month calendar of the date picker, our own: a month title, the week-day
// titles and six weeks of day cells (the first week filled with the previous
// month's days, drawn invisibly), between a first and a last month. Arrows move the
// focused day, Page Up and Page Down the month, Home jumps to today, Space and
// Return choose the focused day. Plus the day cell and the two month headers.
// GUI thread.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Tavrine/data/TimelessDate.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

class QGridLayout;

namespace tavrine {

enum class DateOwner { thisMonth, previousMonthWithinBoundary, previousMonthOutsideBoundary, followingMonth };

struct CalendarCellState {
  bool isSelected = false;
  Date date = 0;
  DateOwner dateBelongsTo = DateOwner::thisMonth;
};

class CalendarCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit CalendarCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> calendarDay;
  QPointer<TavrineView> selectedIndicator;
  bool isThisCellToday = false;
  CalendarCellState state;

  void configure(Date today, const CalendarCellState& state, const DateSelectionMode& mode,
                 std::optional<Date> preselected);
  void applyTodayStyle();
  void applySelectionStyle(bool selected);
  void applyDeselectedStyle();
  void prepareForReuse() override;
  // The number's colour, for tests.
  QColor numberColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void setNumberColor(const QColor& color);
  void setMark(const char* colorName);
};

class CalendarMonthHeaderView : public QWidget {
  Q_OBJECT
 public:
  explicit CalendarMonthHeaderView(QWidget* parent = nullptr);
  QPointer<TavrineLabel> monthYearLabel;
  void prepareForReuse();
};

class MonthAndWeekHeaderView : public QWidget {
  Q_OBJECT
 public:
  explicit MonthAndWeekHeaderView(QWidget* parent = nullptr);
  QPointer<TavrineLabel> monthYearLabel;
  std::vector<QPointer<TavrineLabel>> weekdays;
  void configure(Date monthStart, const std::vector<std::string>& titles);
  void prepareForReuse();
};

class CalendarView : public QWidget {
  Q_OBJECT
 public:
  explicit CalendarView(QWidget* parent = nullptr);

  // Configuration, read at reloadData.
  Date startDate = 0;
  Date endDate = 0;
  bool regularWidth = true;
  std::vector<std::string> weekdayTitles;

  // The first day that may be chosen (0: any shown): the arrows and the month's Tab stop
  // never stand on a day before it, where Space could do nothing.
  Date firstChoosable = 0;
  std::function<bool(Date)> shouldSelect;
  std::function<void(Date, CalendarCell*)> didSelect;
  std::function<void(Date, CalendarCell*)> didDeselect;
  std::function<void(CalendarCell&)> configureCell;
  std::function<Date(Date, Date)> monthStart;

  void reloadData();
  void selectDates(const std::vector<Date>& dates, bool triggerSelectionDelegate);
  void scrollToDate(Date date);
  void scrollToSegment(int months);
  // The first day of the month on screen.
  Date visibleMonth() const { return month_; }
  std::optional<Date> selectedDate() const { return selected_; }
  // The cell of a day of the month on screen, or null.
  CalendarCell* cellFor(Date day) const;
  void focusDay(Date day);
  // The one day of the month that Tab stops at.
  void makeTabStop(CalendarCell* stop);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void choose(CalendarCell* cell);
  Date clampedMonth(Date month) const;

  Date month_ = 0;
  std::optional<Date> selected_;
  QPointer<CalendarMonthHeaderView> compactHeader_;
  QPointer<MonthAndWeekHeaderView> wideHeader_;
  QGridLayout* grid_ = nullptr;
  std::vector<CalendarCell*> cells_;
};

}  // namespace tavrine
