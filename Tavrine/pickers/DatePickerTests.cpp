/*
 * Checks the date picker at three levels: the adapter alone, a single day cell, and whole screens
 * shown in a window and driven by key and mouse events. Dates are counted from Wednesday 11 March
 * 2026, so expected days can be worked out by hand. The screen tests set the workflow before
 * showing the screen, because its views and bindings are chosen by it. They then wait on
 * conditions, since presentation, bindings and delayed reports need the event loop to run.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <QTest>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;

// 2026-03-11 00:00 in the test's zone.
Date march11() {
  // Noon leaves room for the zone: from UTC-12 up to just short of UTC+12 this instant still falls
  // on the 11th. In UTC the result is 1773187200.
  const Date noon = 1773230400;  // 2026-03-11 12:00 UTC
  return calendar::startOfDay(noon);
}

// The set-up runs once for the suite and changes process-wide ICU defaults, so a test that
// switches the locale has to switch it back.
struct DatePicker : ::testing::Test {
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // ICU takes ownership of the zone passed here, so it must not be deleted by the caller.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  }
};

TEST_F(DatePicker, FutureModeRefusesThePastSilentlyAndTooSoonWithAMessage) {
  DateSelectionAdapter adapter(march11());
  std::vector<InfoAlert> alerts;
  rx::DisposeBag bag;
  // No scheduler stands between the adapter and this subscriber, so an alert is in the vector by
  // the time canSelect returns and can be checked on the next line.
  adapter.infoAlert.asObservable().subscribe([&](const InfoAlert& a) { alerts.push_back(a); }).disposed(bag);
  const Date today = adapter.today;
  EXPECT_TRUE(adapter.canSelect(today - 86400 * 400));  // any date, even before the calendar

  adapter.dateSelectionMode = SelectFuture{0};
  // One second before midnight already counts as the 10th and is refused.
  EXPECT_FALSE(adapter.canSelect(today - 1));
  EXPECT_TRUE(adapter.canSelect(today));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(adapter.calendarStartDate(), calendar::addDays(today, -10));  // the 1st of March

  // With a margin of 2 the 10th is refused silently, the 11th and 12th are refused with one alert
  // each, and the 13th is the first day accepted.
  adapter.dateSelectionMode = SelectFuture{2};
  EXPECT_FALSE(adapter.canSelect(calendar::addDays(today, -1)));
  EXPECT_TRUE(alerts.empty());
  EXPECT_FALSE(adapter.canSelect(today));
  EXPECT_FALSE(adapter.canSelect(calendar::addDays(today, 1)));
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_NE(alerts[0].message.find("24"), std::string::npos);
  EXPECT_TRUE(adapter.canSelect(calendar::addDays(today, 2)));

  adapter.select(calendar::addDays(today, 5));
  std::optional<Date> late;
  // Subscribing after the selection is the point: the subject must hand its latest day, the 16th,
  // to a subscriber that comes late.
  adapter.dateSelectionSubject.asObservable().subscribe([&](Date d) { late = d; }).disposed(bag);
  EXPECT_EQ(late, calendar::addDays(today, 5));

  const Date feb27 = calendar::addDays(today, -12);
  // The range from 27 February to 31 March contains a first of the month, so 1 March is the
  // answer. The 12th to the 16th contains none and gives its first day, as does the reversed range
  // after it.
  EXPECT_EQ(adapter.monthStartDate(feb27, calendar::addDays(today, 20)), calendar::addDays(today, -10));
  EXPECT_EQ(adapter.monthStartDate(calendar::addDays(today, 1), calendar::addDays(today, 5)), calendar::addDays(today, 1));
  EXPECT_EQ(adapter.monthStartDate(today, feb27), today);
}

TEST_F(DatePicker, DayCellLooks) {
  const Date today = march11();
  CalendarCell cell;
  cell.configure(today, {true, today, DateOwner::thisMonth}, SelectAnyDate{}, today);
  EXPECT_TRUE(cell.isThisCellToday);
  // The cell is never shown, so isVisible would be false throughout; isVisibleTo asks whether the
  // mark would show if the cell did.
  EXPECT_TRUE(cell.selectedIndicator->isVisibleTo(&cell));
  cell.applyDeselectedStyle();
  EXPECT_TRUE(cell.selectedIndicator->isVisibleTo(&cell));  // today keeps its mark
  // A recycled cell must lose today's flag and mark before it takes another date.
  cell.prepareForReuse();
  EXPECT_FALSE(cell.isThisCellToday);
  EXPECT_FALSE(cell.selectedIndicator->isVisibleTo(&cell));

  // 28 February, padding from the previous month: its number is fully transparent, and it gets no
  // mark although the first flag is true.
  cell.configure(today, {true, calendar::addDays(today, -11), DateOwner::previousMonthWithinBoundary}, SelectAnyDate{},
                 std::nullopt);
  EXPECT_EQ(cell.numberColor().alpha(), 0);
  EXPECT_FALSE(cell.selectedIndicator->isVisibleTo(&cell));
  cell.prepareForReuse();
  // 9 March is past and so disabled in this mode, but it equals the chosen day in the last
  // argument. That is enough for the mark, even with the first flag false.
  cell.configure(today, {false, calendar::addDays(today, -2), DateOwner::thisMonth}, SelectFuture{0},
                 calendar::addDays(today, -2));
  EXPECT_TRUE(cell.selectedIndicator->isVisibleTo(&cell));
  EXPECT_NE(cell.numberColor(), QColor(Qt::white));  // disabled text over the blue mark
}

TEST_F(DatePicker, ModalPickerReportsTheLastChoiceAndKeyboardMoves) {
  struct Receiver : DateSelectionDelegate {
    std::vector<std::optional<Date>> dates;
    void didSelectDate(std::optional<Date> d) override { dates.push_back(d); }
  };
  // The screen holds its delegate weakly, so this local pointer is what keeps the receiver alive
  // during the test.
  auto receiver = std::make_shared<Receiver>();
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = std::make_shared<DateSelectionAdapter>(march11());
  // The 14th is chosen beforehand, which decides where the keyboard starts.
  adapter->startDate = calendar::addDays(adapter->today, 3);
  auto screen = std::make_shared<DateSelectionViewController>(generic, adapter);
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  screen->workflow = ViewWorkflow::createLinkedEntity;
  screen->applyWorkflowToAdapters();
  screen->delegate = receiver;
  // The picker is presented over a separate host, so that its closing can be seen as the host
  // having nothing presented.
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->calendarView && screen->calendarView->isVisible(); }));
  CalendarView& calendarView = *screen->calendarView;
  auto* preselected = calendarView.cellFor(*adapter->startDate);
  ASSERT_TRUE(preselected);
  EXPECT_TRUE(preselected->selectedIndicator->isVisibleTo(preselected));
  test::saveScreenshot(*screen->view()->window(), "date-picker.png");
  // The month buttons are named for a screen reader apart from a wizard's Previous and Next.
  EXPECT_EQ(screen->scrollToPreviousMonth->accessibleName(), "Previous month");
  EXPECT_EQ(screen->scrollToNextMonth->accessibleName(), "Next month");

  // Keyboard: from the 14th, Right then Down lands on the 22nd; Page Down moves a month.
  // The sheet's window need not be the active one, so keys go to its focus child.
  QWidget* sheet = preselected->window();
  EXPECT_EQ(sheet->focusWidget(), preselected) << "the keys start on the chosen day";
  preselected->setFocus();
  QTest::keyClick(preselected, Qt::Key_Right);
  // Focus moves from cell to cell, so each key goes to whichever widget holds it now. Right has
  // reached the 15th; Down gives 22 March, Space chooses it, Page Down gives 22 April and Return
  // chooses that.
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Space, Qt::Key_PageDown, Qt::Key_Return}) {
    ASSERT_TRUE(sheet->focusWidget());
    QTest::keyClick(sheet->focusWidget(), key);
  }
  // Nothing may be reported yet: the report waits for a timer, which runs once waitUntil lets the
  // event loop turn.
  EXPECT_TRUE(receiver->dates.empty());
  ASSERT_TRUE(test::waitUntil([&] { return !receiver->dates.empty(); }));
  ASSERT_EQ(receiver->dates.size(), 1u);  // the two choices within 600 ms give one report
  EXPECT_EQ(calendar::dayOfMonth(*receiver->dates[0]), 22);
  // Going back 22 days from 22 April gives 31 March, whereas from 22 March it would give 28
  // February. The 31 therefore shows that the second choice won.
  EXPECT_EQ(calendar::dayOfMonth(calendar::addDays(*receiver->dates[0], -22)), 31);  // in April
  EXPECT_TRUE(test::waitUntil([&] { return host->presentedViewController() == nullptr; }));
}

// Under Arabic (Egypt) the days are written in the locale's digits, as the
// month's title is, and every week-day title fits its column whole.
TEST_F(DatePicker, ArabicDaysUseTheLocalesDigitsAndWholeWeekdayTitles) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("ar_EG"), status);
  // Restores the locale from a destructor, so it also happens when an ASSERT leaves the test
  // early. Being declared before the screen and window, it is destroyed after them.
  struct English {
    ~English() {
      UErrorCode status = U_ZERO_ERROR;
      icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
  } restore;
  // Two Arabic-Indic ones, for the 11th; the chosen 14th below is a one and a four.
  EXPECT_EQ(calendar::dayOfMonthText(march11()), "\u0661\u0661");
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = std::make_shared<DateSelectionAdapter>(march11());
  adapter->startDate = calendar::addDays(adapter->today, 3);
  auto screen = std::make_shared<DateSelectionViewController>(generic, adapter);
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  screen->workflow = ViewWorkflow::createLinkedEntity;
  screen->applyWorkflowToAdapters();
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->calendarView && screen->calendarView->isVisible(); }));
  auto* chosen = screen->calendarView->cellFor(*adapter->startDate);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->calendarDay->text().toStdString(), "\u0661\u0664");
  int titles = 0;
  for (auto* header : screen->view()->window()->findChildren<MonthAndWeekHeaderView*>()) {
    // Hidden headers are skipped, as the check concerns the titles on show.
    if (!header->isVisible()) continue;
    for (const auto& label : header->weekdays) {
      ++titles;
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
          << label->text().toStdString() << " is cut";
      EXPECT_FALSE(label->accessibleName().isEmpty());
    }
  }
  // Guards the loop itself: had no visible header been found, the width checks would have passed
  // without testing anything.
  EXPECT_EQ(titles, 7);
  test::saveScreenshot(*screen->view()->window(), "date-picker-ar-EG.png");
}

TEST_F(DatePicker, WizardStepEnablesNextAndSendsTheDay) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = std::make_shared<DateSelectionAdapter>(march11());
  // With a margin of 0 today can be chosen and earlier days cannot.
  adapter->dateSelectionMode = SelectFuture{0};
  auto screen = std::make_shared<DateSelectionViewController>(generic, adapter);
  screen->workflow = ViewWorkflow::taskCreation;
  screen->applyWorkflowToAdapters();
  screen->setWizardStep(WizardStep::dueDate);
  std::vector<EntityPayload> sent;
  screen->dateSelectionObserver = [&](const EntityPayload& p) { sent.push_back(p); };
  auto nav = std::make_shared<ui::NavigationController>(screen);
  ui::Window window(nav);
  window.makeKeyAndVisible();
  ASSERT_TRUE(test::waitUntil([&] { return screen->calendarView && screen->calendarView->isVisible(); }));
  screen->didSelectDone();
  EXPECT_TRUE(sent.empty());  // nothing chosen yet
  // A click on 8 March must leave the adapter without a day, unlike the click on today that
  // follows.
  auto* past = screen->calendarView->cellFor(calendar::addDays(adapter->today, -3));
  ASSERT_TRUE(past);
  QTest::mouseClick(past, Qt::LeftButton);
  EXPECT_FALSE(adapter->startDate);
  QTest::mouseClick(screen->calendarView->cellFor(adapter->today), Qt::LeftButton);
  // The button is enabled through the main scheduler, not within the click, so the test has to
  // wait for it.
  ASSERT_TRUE(test::waitUntil([&] { return screen->macStyleBottomBar->primaryButton->isEnabled(); }));
  screen->didSelectDone();
  screen->didSelectBack();
  // Next and Back send one payload each, in that order; the earlier call without a day added none.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].entityType, EntityType::dueDate);
  EXPECT_EQ(sent[0].navigationIntent, NavigationIntent::goForward);
  EXPECT_EQ(sent[0].wizardStep, WizardStep::dueDate);
  EXPECT_EQ(*sent[0].data.at(0).as<Date>(), adapter->today);
  // Back carries the day as well, for the wizard to keep.
  ASSERT_EQ(sent[1].data.size(), 1u);
  EXPECT_EQ(*sent[1].data.at(0).as<Date>(), adapter->today);
  EXPECT_EQ(sent[1].navigationIntent, NavigationIntent::goBack);
}

}  // namespace
}  // namespace tavrine
