/*
 * Draws one month at a time in 42 reused day cells under one of two headers, and turns clicks and
 * keys into a focused or chosen day. The view's month_ and selected_ are the source of truth:
 * rebuild refills the cells from them and calls configureCell for each shown cell, where the owner
 * gives it text and colours. Mouse and key events of the cells arrive in CalendarView's event
 * filter, which moves the focus, turns the month or chooses the day. A choice is reported through
 * shouldSelect, didDeselect and didSelect, and recolouring the cells is left to those callbacks.
 * Set the configuration fields before calling reloadData.
 */
#include "Tavrine/pickers/CalendarViews.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/pickers/adapters/DateSelectionAdapter.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

namespace {

// fromRgb ignores the alpha byte, so fallbacks written as six hex digits come out opaque.
QColor named(const char* name, unsigned fallback) { return QColor::fromRgb(platform::ui::namedColorOr(name, fallback)); }
QColor labelColor() { return QApplication::palette().color(QPalette::WindowText); }
constexpr unsigned kGreen = 0x34c759, kBlue = 0x5ac8fa, kGray = 0xb0b0b0;

// The month is heard as a list named by its month, its days as its items.
QAccessibleInterface* calendarAccessible(const QString&, QObject* object) {
  // Returning null for other objects lets Qt go on to its other accessibility factories.
  if (auto* view = qobject_cast<CalendarView*>(object)) return new QAccessibleWidget(view, QAccessible::List);
  return nullptr;
}

}  // namespace

CalendarCell::CalendarCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  const int side = scaledPoints(48);
  setFixedSize(side, side);
  // Created before the label, so the circle lies beneath the number. Unscaled, a mark of 42 in a
  // cell of 48 leaves 3 on each side, and the radius of 21 is half the mark, which makes it round.
  selectedIndicator = new TavrineView(this);
  const int mark = scaledPoints(42);
  selectedIndicator->setGeometry((side - mark) / 2, (side - mark) / 2, mark, mark);
  selectedIndicator->setCornerRadius(scaledPoints(21));
  selectedIndicator->hide();
  calendarDay = new TavrineLabel(this);
  calendarDay->setGeometry(0, 0, side, side);
  calendarDay->setAlignment(Qt::AlignCenter);
  setFocusPolicy(Qt::StrongFocus);
  drawsSelection = false;
  awakeFromNib();
}

// The day the arrows stand on shows a ring, as a focused button does.
void CalendarCell::paintEvent(QPaintEvent* event) {
  BaseCollectionViewCell::paintEvent(event);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette().color(QPalette::Highlight), 2));
  // Drawn in by 2, the pen of width 2 covers 1 to 3 from the edge and is not clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
}

// The ring depends on hasFocus, so gaining and losing focus both ask for a repaint.
void CalendarCell::focusInEvent(QFocusEvent* event) {
  BaseCollectionViewCell::focusInEvent(event);
  update();
}

void CalendarCell::focusOutEvent(QFocusEvent* event) {
  BaseCollectionViewCell::focusOutEvent(event);
  update();
}

QColor CalendarCell::numberColor() const { return calendarDay->palette().color(QPalette::WindowText); }

void CalendarCell::setNumberColor(const QColor& color) {
  QPalette p = calendarDay->palette();
  p.setColor(QPalette::WindowText, color);
  calendarDay->setPalette(p);
}

void CalendarCell::setMark(const char* colorName) {
  selectedIndicator->setBackgroundColor(named(colorName, std::string_view(colorName) == "color_milestone_green" ? kGreen : kBlue));
  selectedIndicator->applyStyle();
  selectedIndicator->show();
}

// Each step overrides the ones before it, so their order matters: today, the preselected day,
// disabled past days, then days of another month. Nothing resets isThisCellToday here, so
// prepareForReuse must run first on a reused cell.
void CalendarCell::configure(Date today, const CalendarCellState& newState, const DateSelectionMode& mode,
                             std::optional<Date> preselected) {
  state = newState;
  const bool otherMonth = state.dateBelongsTo != DateOwner::thisMonth;
  calendarDay->setText(QString::fromStdString(calendar::dayOfMonthText(state.date)));
  selectedIndicator->setVisible(state.isSelected && !otherMonth);
  if (state.date == today) {
    isThisCellToday = true;
    applyTodayStyle();
  }
  // When today is also the preselected day, the blue mark replaces the green one; isThisCellToday
  // stays true, so deselecting brings the green back.
  if (preselected && *preselected == state.date) {
    if (otherMonth)
      setNumberColor(Qt::transparent);
    else
      applySelectionStyle(true);
  }
  // Changes the colour alone; whether such a day can be chosen is up to the view's shouldSelect.
  if (std::holds_alternative<SelectFuture>(mode) && state.date < today) setNumberColor(named("color_disabled_text", kGray));
  // Must come after today's style: with April on screen and today 31 March, the leading cell has
  // just been given a green circle, which is hidden again here.
  if (otherMonth) {
    setNumberColor(Qt::transparent);
    selectedIndicator->hide();
  }
  // Said as the chosen date is then shown (a task's "Due on"), not in a form of its own.
  setAccessibleName(otherMonth ? QString() : QString::fromStdString(localizedString(state.date, DateTemplate::ddMMyyyy)));
  // The chosen day is heard checked.
  setTick(otherMonth ? std::nullopt : std::optional<bool>(state.isSelected));
}

void CalendarCell::applyTodayStyle() {
  setMark("color_milestone_green");
  setNumberColor(Qt::white);
}

// Passing false restores today's green mark or hides the circle. Except for today it leaves the
// number's colour alone, which is why applyDeselectedStyle sets that colour beforehand.
void CalendarCell::applySelectionStyle(bool selected) {
  if (state.dateBelongsTo != DateOwner::thisMonth) {
    setNumberColor(Qt::transparent);
    return;
  }
  if (selected) {
    setMark("color_secondary_blue");
    setNumberColor(Qt::white);
  } else if (isThisCellToday) {
    applyTodayStyle();
  } else {
    selectedIndicator->hide();
  }
}

void CalendarCell::applyDeselectedStyle() {
  if (state.dateBelongsTo != DateOwner::thisMonth) {
    setNumberColor(Qt::transparent);
    return;
  }
  setNumberColor(labelColor());
  applySelectionStyle(false);
}

// Leaves state as it was; CalendarView's rebuild overwrites it for the cells it shows.
void CalendarCell::prepareForReuse() {
  isThisCellToday = false;
  setTick(std::nullopt);
  setNumberColor(labelColor());
  selectedIndicator->hide();
  calendarDay->clear();
}

CalendarMonthHeaderView::CalendarMonthHeaderView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  monthYearLabel = new TavrineLabel(this);
  QFont f = monthYearLabel->font();
  f.setBold(true);
  monthYearLabel->setFont(f);
  layout->addWidget(monthYearLabel);
  setFixedHeight(scaledPoints(30));
}

void CalendarMonthHeaderView::prepareForReuse() { monthYearLabel->clear(); }

MonthAndWeekHeaderView::MonthAndWeekHeaderView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  monthYearLabel = new TavrineLabel(this);
  QFont f = monthYearLabel->font();
  f.setBold(true);
  monthYearLabel->setFont(f);
  layout->addWidget(monthYearLabel);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  for (int i = 0; i < 7; ++i) {
    auto* label = new TavrineLabel(this);
    label->setAlignment(Qt::AlignCenter);
    // As wide as a day cell, and without spacing as in the grid, so each title stands over its
    // column.
    label->setFixedWidth(scaledPoints(48));
    label->setForegroundRole(QPalette::PlaceholderText);
    weekdays.emplace_back(label);
    row->addWidget(label);
  }
  row->addStretch(1);
  layout->addLayout(row);
  setFixedHeight(scaledPoints(60));
  // Sunday first until configured.
  const auto titles = calendar::weekdayTitles();
  // Undoes the rotation of the title list: with a first weekday of 1 the labels take titles 6, 0,
  // 1 and so on up to 5; with 0 they take them in order.
  const int first = calendar::firstWeekdayIndex();
  for (int i = 0; i < 7; ++i)
    weekdays[static_cast<std::size_t>(i)]->setText(QString::fromStdString(titles[static_cast<std::size_t>((7 - first + i) % 7)]));
}

void MonthAndWeekHeaderView::configure(Date monthStart, const std::vector<std::string>& titles) {
  monthYearLabel->setText(QString::fromStdString(localizedString(monthStart, DateTemplate::MMMyyyy)));
  // A locale whose abbreviations are whole words (Arabic) gets shorter titles
  // where one would not fit its column; the whole name is still spoken.
  std::vector<std::string> shown = titles;
  // One title that is too wide replaces all seven, so the row keeps a single style. The given
  // titles are measured first, then the shortest; the narrow ones are used unmeasured. An empty
  // list counts as fitting and leaves the labels' texts as they were.
  for (const auto width : {calendar::WeekdayWidth::shortest, calendar::WeekdayWidth::narrow}) {
    const bool fits = std::all_of(shown.begin(), shown.end(), [this](const std::string& title) {
      return weekdays.front()->fontMetrics().horizontalAdvance(QString::fromStdString(title)) <=
             weekdays.front()->width() - 2;
    });
    if (fits) break;
    auto shorter = calendar::weekdayTitles(width);
    if (shorter.size() != shown.size()) break;
    shown = std::move(shorter);
  }
  for (std::size_t i = 0; i < 7 && i < shown.size(); ++i) {
    weekdays[i]->setText(QString::fromStdString(shown[i]));
    weekdays[i]->setAccessibleName(i < titles.size() ? QString::fromStdString(titles[i]) : QString());
  }
}

void MonthAndWeekHeaderView::prepareForReuse() { monthYearLabel->clear(); }

CalendarView::CalendarView(QWidget* parent) : QWidget(parent) {
  // The static makes this run once, with the first calendar built.
  static const bool heard = (QAccessible::installFactory(calendarAccessible), true);
  (void)heard;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(scaledPoints(8));
  compactHeader_ = new CalendarMonthHeaderView(this);
  wideHeader_ = new MonthAndWeekHeaderView(this);
  layout->addWidget(compactHeader_);
  layout->addWidget(wideHeader_);
  grid_ = new QGridLayout;
  grid_->setHorizontalSpacing(0);
  grid_->setVerticalSpacing(scaledPoints(8));
  // Six weeks are enough for any month: at most 6 leading days and 31 of its own make 37. Cell 10
  // goes to row 1, column 3.
  for (int i = 0; i < 42; ++i) {
    auto* cell = new CalendarCell(this);
    cell->installEventFilter(this);
    cells_.push_back(cell);
    grid_->addWidget(cell, i / 7, i % 7);
  }
  // The empty eighth column takes the spare width, so the days stay together under their titles.
  grid_->setColumnStretch(7, 1);
  layout->addLayout(grid_);
  layout->addStretch(1);
}

// Expects the first day of a month. With a range from 15 March to 10 June, 1 July becomes 1 June.
// startDate must not be after endDate, since std::clamp is undefined for reversed bounds.
Date CalendarView::clampedMonth(Date month) const {
  const Date first = startOfMonth(startDate).value_or(startDate);
  const Date last = startOfMonth(endDate).value_or(endDate);
  return std::clamp(month, first, last);
}

void CalendarView::reloadData() {
  // Zero means no month has been shown yet; later reloads stay on the month on screen.
  if (month_ == 0) month_ = startOfMonth(startDate).value_or(startDate);
  rebuild();
}

void CalendarView::rebuild() {
  compactHeader_->setVisible(!regularWidth);
  wideHeader_->setVisible(regularWidth);
  const Date first = month_;
  const Date next = calendar::addMonths(first, 1);
  // The callback gets the month's first and last day, and its answer changes the header text
  // alone; the grid still follows month_.
  const Date monthHeader = monthStart ? monthStart(first, calendar::addDays(next, -1)) : first;
  compactHeader_->monthYearLabel->setText(QString::fromStdString(localizedString(monthHeader, DateTemplate::MMMyyyy)));
  wideHeader_->configure(monthHeader, weekdayTitles);
  setAccessibleName(QString::fromStdString(localizedString(monthHeader, DateTemplate::MMMyyyy)));
  // Leading days of the previous month fill the first week; nothing follows the month.
  const int lead = (calendar::weekdayIndex(first) - calendar::firstWeekdayIndex() + 7) % 7;
  // If the month begins on weekday 3 and weeks on 1, 2 days lead; if it begins on 0, (0 - 1 + 7) %
  // 7 gives 6. Adding 7 keeps the remainder from going negative.
  Date day = calendar::addDays(first, -lead);
  for (int i = 0; i < 42; ++i) {
    CalendarCell* cell = cells_[static_cast<std::size_t>(i)];
    // Clears the text and today's flag, so a cell stays blank unless configureCell fills it.
    cell->prepareForReuse();
    const bool before = i < lead;
    const bool after = !before && day >= next;
    // Leading cells stay shown, though without a visible number, to hold their places in the first
    // week.
    cell->setVisible(!after);
    cell->setFocusPolicy(before || after ? Qt::NoFocus : Qt::StrongFocus);
    if (!after) {
      CalendarCellState state{selected_ && *selected_ == day, day,
                              before ? DateOwner::previousMonthWithinBoundary : DateOwner::thisMonth};
      // Hidden cells keep the state of an earlier month, so any search through the cells must also
      // check that the cell is shown.
      cell->state = state;
      if (configureCell) configureCell(*cell);
    }
    day = calendar::addDays(day, 1);
  }
  // The month is one Tab stop, as a calendar is: the chosen day, else today, else the
  // first; the arrows move between the days.
  CalendarCell* stop = nullptr;
  // Uses isHidden because isVisible is false for every cell until the calendar itself is on
  // screen. The second pass relies on configureCell having set isThisCellToday. If no day may be
  // chosen, stop stays null and Tab finds no day.
  for (int pass = 0; pass < 3 && !stop; ++pass)
    for (auto* cell : cells_)
      if (!stop && !cell->isHidden() && cell->state.dateBelongsTo == DateOwner::thisMonth &&
          cell->state.date >= firstChoosable &&
          (pass == 2 || (pass == 0 ? selected_ && *selected_ == cell->state.date : cell->isThisCellToday)))
        stop = cell;
  makeTabStop(stop);
}

// The other days drop to ClickFocus: a click or setFocus still reaches them, but Tab passes by.
// Cells that rebuild set to NoFocus are left so.
void CalendarView::makeTabStop(CalendarCell* stop) {
  for (auto* cell : cells_)
    if (cell->focusPolicy() != Qt::NoFocus) cell->setFocusPolicy(cell == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Also returns null while the calendar is not on screen, as isVisible is then false.
CalendarCell* CalendarView::cellFor(Date day) const {
  for (auto* cell : cells_)
    if (cell->isVisible() && cell->state.dateBelongsTo == DateOwner::thisMonth && cell->state.date == day) return cell;
  return nullptr;
}

// Takes the first date alone, and an empty list keeps the present choice. Neither shouldSelect nor
// didDeselect is called, and the month does not turn, so didSelect may receive a null cell.
void CalendarView::selectDates(const std::vector<Date>& dates, bool triggerSelectionDelegate) {
  if (dates.empty()) return;
  selected_ = dates.front();
  rebuild();
  if (triggerSelectionDelegate && didSelect) didSelect(*selected_, cellFor(*selected_));
}

void CalendarView::scrollToDate(Date date) {
  month_ = clampedMonth(startOfMonth(date).value_or(date));
  rebuild();
}

void CalendarView::scrollToSegment(int months) {
  month_ = clampedMonth(calendar::addMonths(month_, months));
  rebuild();
}

void CalendarView::focusDay(Date day) {
  if (!cellFor(day)) scrollToDate(day);
  // Looked up again because the month may have turned; a day outside the range is still not found,
  // and the focus then stays put.
  if (auto* cell = cellFor(day)) {
    makeTabStop(cell);
    cell->setFocus();
  }
}

void CalendarView::choose(CalendarCell* cell) {
  const Date date = cell->state.date;
  if (shouldSelect && !shouldSelect(date)) return;
  const std::optional<Date> previous = selected_;
  // The old day is reported if its cell is on screen; after turning to another month, didDeselect
  // is not called. While it runs, selectedDate still gives the old day.
  if (previous && *previous != date) {
    if (auto* old = cellFor(*previous)) {
      old->state.isSelected = false;
      old->setTick(false);
      if (didDeselect) didDeselect(*previous, old);
    }
  }
  selected_ = date;
  cell->state.isSelected = true;
  cell->setTick(true);
  if (didSelect) didSelect(date, cell);
}

bool CalendarView::eventFilter(QObject* watched, QEvent* event) {
  auto* cell = dynamic_cast<CalendarCell*>(watched);
  if (!cell) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonRelease) {
    // A leading day of the previous month takes the click without effect.
    if (cell->state.dateBelongsTo == DateOwner::thisMonth) choose(cell);
    return true;
  }
  if (event->type() == QEvent::FocusIn) {
    // In a short window the month scrolls: the day the keyboard is on comes into view.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        area->ensureWidgetVisible(cell, 0, 0);
        break;
      }
    // Passed on, so that the cell still gets the event and draws its ring.
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Copied now, because turning the month refills this same cell with another date.
  const Date day = cell->state.date;
  int step = 0;
  if (key == Qt::Key_Left) step = -1;
  if (key == Qt::Key_Right) step = 1;
  if (key == Qt::Key_Up) step = -7;
  if (key == Qt::Key_Down) step = 7;
  if (step != 0) {
    const Date target = calendar::addDays(day, step);
    // The lower limit is the start of startDate's month or firstChoosable, whichever is later; the
    // upper one is endDate itself. Beyond them the key is consumed and the focus stays. Up from 3
    // March of a common year leads to 24 February, and focusDay turns the month.
    if (target >= std::max(startOfMonth(startDate).value_or(startDate), firstChoosable) && target <= endDate)
      focusDay(target);
    return true;
  }
  if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
    const int dom = calendar::dayOfMonth(day);
    scrollToSegment(key == Qt::Key_PageUp ? -1 : 1);
    // From the 12th, 11 days are added to the new month's first day, and the result is raised to
    // firstChoosable if it falls earlier.
    focusDay(std::max(calendar::addDays(month_, dom - 1), firstChoosable));
    return true;
  }
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (cell->state.dateBelongsTo == DateOwner::thisMonth) choose(cell);
    // Consumed, so Return does not travel on to a dialog and press its default button.
    return true;
  }
  return false;
}

}  // namespace tavrine
