/*
 * Builds the month calendar screen and passes choices between the calendar, the adapter and
 * whoever asked for a date. The calendar asks the adapter whether a day may be chosen, then hands
 * it over; the adapter publishes it, and the bindings here react on the main scheduler. In the
 * task wizard that enables Next, and the day travels in a payload on Next or Back. In the modal
 * workflow the delegate is told after a quiet spell and the screen closes. The workflow must be
 * set before setupViews and configureBindings, as both branch on it when they run.
 */
#include "Tavrine/pickers/DateSelectionViewController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/PrimaryActionType.h"
#include "Tavrine/ui_kit/WizardFrame.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ColorAssets.h"
#include "platform/ui/NavigationItem.h"

namespace tavrine {

using platform::strings::localized;

namespace {

// The month's buttons are one group: the arrows move between them and stop at its ends,
// not on into the days as a lone button's arrows would.
class ButtonRow final : public QObject {
 public:
  // The filter belongs to its parent, the page that also holds the buttons. The order of the list
  // is the order in which the arrows walk.
  ButtonRow(QObject* parent, std::vector<QWidget*> buttons) : QObject(parent), buttons_(std::move(buttons)) {
    for (QWidget* b : buttons_) b->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
    if (step == 0) return false;
    const auto at = std::find(buttons_.begin(), buttons_.end(), watched);
    if (at == buttons_.end()) return false;
    // Skips hidden and disabled buttons: Right on the first with the second disabled lands on the
    // third. The index is signed, so a step left from 0 gives -1 and ends the loop.
    for (auto i = (at - buttons_.begin()) + step; i >= 0 && i < static_cast<std::ptrdiff_t>(buttons_.size()); i += step)
      if (QWidget* b = buttons_[static_cast<std::size_t>(i)]; b->isVisible() && b->isEnabled()) {
        b->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        break;
      }
    // The key is consumed even when no button was found to move to, which is what keeps focus from
    // leaving the row at its ends.
    return true;
  }

 private:
  std::vector<QWidget*> buttons_;
};

}  // namespace

DateSelectionViewController::DateSelectionViewController(platform::rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<DateSelectionAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "DateSelectionViewController"),
      dateSelectionAdapter(std::move(adapter)) {
  nonSpecializedAdapter = dateSelectionAdapter;
}

void DateSelectionViewController::loadView() {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // A short window scrolls the month rather than pressing its weeks over each other; the bar
  // below stays in view.
  auto* scroll = new QScrollArea(root);
  scroll->setObjectName(QStringLiteral("monthScroll"));
  // No Tab stop of its own: the keyboard goes to its rows, and the area scrolls to them.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page fills the viewport but does not shrink below its minimum size; in a short window the
  // rest is reached by scrolling.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(scaledPoints(20), scaledPoints(16), scaledPoints(20), scaledPoints(12));
  layout->setSpacing(scaledPoints(12));
  auto* navigation = new QHBoxLayout;
  auto* previous = new QPushButton(QString::fromUtf8("\u2039"), page);
  auto* next = new QPushButton(QString::fromUtf8("\u203a"), page);
  auto* today = new QPushButton(page);
  // The two buttons show a bare angle mark, which tells a screen reader nothing, so they are named
  // in words.
  previous->setAccessibleName(QString::fromStdString(localized("calendar_previous_month")));
  next->setAccessibleName(QString::fromStdString(localized("calendar_next_month")));
  for (auto* b : {previous, next}) b->setFixedWidth(scaledPoints(44));
  navigation->addWidget(previous);
  navigation->addWidget(next);
  navigation->addStretch(1);
  navigation->addWidget(today);
  scrollToPreviousMonth = previous;
  scrollToNextMonth = next;
  scrollToToday = today;
  new ButtonRow(page, {previous, next, today});
  layout->addLayout(navigation);
  calendarView = new CalendarView(page);
  // As a step of a wizard too: the month's one Tab stop is the chosen day, else today.
  WizardFrame::entersAt(calendarView);
  layout->addWidget(calendarView, 1);
  auto* legend = new QHBoxLayout;
  // Takes the member by reference in order to fill it. A 14-point square with a 7-point corner
  // radius comes out as a round dot.
  auto swatch = [page](QPointer<TavrineView>& view) {
    view = new TavrineView(page);
    view->setFixedSize(scaledPoints(14), scaledPoints(14));
    view->setCornerRadius(scaledPoints(7));
  };
  swatch(todayColor);
  todayLabel = new TavrineLabel(page);
  swatch(selectedDayColor);
  selectedDayLabel = new TavrineLabel(page);
  legend->addWidget(todayColor);
  legend->addWidget(todayLabel);
  legend->addSpacing(scaledPoints(20));
  legend->addWidget(selectedDayColor);
  legend->addWidget(selectedDayLabel);
  legend->addStretch(1);
  layout->addLayout(legend);
  scroll->setWidget(page);
  outer->addWidget(scroll, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  hasBottomBarHeightOutlet = true;
  outer->addWidget(macStyleBottomBar);
  setView(root);
  connect(previous, &QPushButton::clicked, this, &DateSelectionViewController::didTapOnScrollToPreviousMonth);
  connect(next, &QPushButton::clicked, this, &DateSelectionViewController::didTapOnScrollToNextMonth);
  connect(today, &QPushButton::clicked, this, &DateSelectionViewController::didTapOnScrollToToday);
}

void DateSelectionViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // The arrows start from the chosen day, else from today, not from the month's buttons.
  QWidget* focus = QApplication::focusWidget();
  // Focus that is already on a day is left alone, so coming back to the screen does not lose the
  // user's place. With no focus, or focus elsewhere, it goes to the calendar.
  if (calendarView && (!focus || !calendarView->isAncestorOf(focus)))
    calendarView->focusDay(dateSelectionAdapter->startDate.value_or(dateSelectionAdapter->today));
}

void DateSelectionViewController::setupViews() {
  auto* title = NavBarView::loadFromNib();
  title->setTitle(localized("title_select_date"), false);
  navigationItem().setTitleView(title);
  setTitle(localized("title_select_date"));
  if (workflow == ViewWorkflow::taskCreation) {
    // The item is kept because the bindings enable it when a day arrives.
    nextButton_ = addPrimaryActionButton(false, PrimaryActionType::next, false, false);
    addCloseButton(false, true, true);
  } else if (workflow == ViewWorkflow::createLinkedEntity) {
    addCancelButton(false);
    // Choosing a day is itself the confirmation in this workflow, so the bar's main button has no
    // part to play.
    if (macStyleBottomBar) macStyleBottomBar->primaryButton->hide();
  }
  const auto adapter = dateSelectionAdapter;
  weekdaySymbols = calendar::weekdayTitles();
  calendarView->weekdayTitles = weekdaySymbols;
  calendarView->startDate = adapter->calendarStartDate();
  calendarView->endDate = adapter->calendarEndDate();
  calendarView->regularWidth = true;
  // The mode's margin is not added: under SelectFuture{2} on the 11th this is still the 11th, and
  // it is canSelect that turns down the 11th and 12th, with an alert.
  if (std::holds_alternative<SelectFuture>(adapter->dateSelectionMode)) calendarView->firstChoosable = adapter->today;
  calendarView->shouldSelect = [adapter](Date d) { return adapter->canSelect(d); };
  calendarView->monthStart = [adapter](Date first, Date last) { return adapter->monthStartDate(first, last); };
  calendarView->configureCell = [this](CalendarCell& cell) { configure(cell); };
  calendarView->didSelect = [adapter](Date d, CalendarCell* cell) {
    // The cell may be null, in which case there is nothing to style but the date still goes to the
    // adapter. A cell that pads the month from a neighbouring one gets the other selection style.
    if (cell) {
      if (cell->state.dateBelongsTo != DateOwner::thisMonth)
        cell->applySelectionStyle(false);
      else
        cell->applySelectionStyle(true);
    }
    adapter->select(d);
  };
  calendarView->didDeselect = [](Date, CalendarCell* cell) {
    if (cell) cell->applyDeselectedStyle();
  };
  calendarView->scrollToDate(adapter->startDate.value_or(adapter->today));
  // The range and the callbacks are assigned before this point, so the cells built by the reload
  // can use them.
  calendarView->reloadData();
  if (adapter->startDate)
    calendarView->selectDates({*adapter->startDate}, workflow == ViewWorkflow::taskCreation);
  // The member is typed as a plain QWidget; the cast holds because loadView stores a QPushButton
  // in it, and must change if that does.
  static_cast<QPushButton*>(scrollToToday.data())->setText(QString::fromStdString(localized("today")));
  todayLabel->setText(QString::fromStdString(localized("today")));
  selectedDayLabel->setText(QString::fromStdString(localized("selected_date")));
  todayColor->setBackgroundColor(QColor::fromRgb(platform::ui::namedColorOr("color_milestone_green", 0x34c759)));
  selectedDayColor->setBackgroundColor(QColor::fromRgb(platform::ui::namedColorOr("color_secondary_blue", 0x5ac8fa)));
  todayColor->applyStyle();
  selectedDayColor->applyStyle();
}

// The chosen day is read from the adapter each time, so a recycled cell shows the current choice,
// not what it showed before.
void DateSelectionViewController::configure(CalendarCell& cell) {
  cell.configure(dateSelectionAdapter->today, cell.state, dateSelectionAdapter->dateSelectionMode,
                 dateSelectionAdapter->startDate);
}

void DateSelectionViewController::configureBindings() {
  BaseViewController::configureBindings();
  // The subscriptions live in this controller's dispose bag, so strong pointers in them would keep
  // the controller alive. The lock gives null unless a shared_ptr already owns the controller.
  std::weak_ptr<DateSelectionViewController> weak =
      std::static_pointer_cast<DateSelectionViewController>(weak_from_this().lock());
  auto main = platform::rx::MainScheduler::instance();
  if (workflow == ViewWorkflow::taskCreation) {
    // The subject passes its latest day to a new subscriber, so a day published before this point
    // enables Next without another click.
    dateSelectionAdapter->dateSelectionSubject.asObservable()
        .observeOn(main)
        .subscribe([weak](Date d) {
          auto self = weak.lock();
          if (!self) return;
          if (auto delegate = self->delegate.lock()) delegate->didSelectDate(d);
          // The navigation item and the bar's button are separate controls and either may be
          // missing, so each is tested and enabled by itself.
          if (self->nextButton_) self->nextButton_->setEnabled(true);
          if (self->macStyleBottomBar) self->macStyleBottomBar->primaryButton->setEnabled(true);
        })
        .disposed(disposeBag);
  } else if (workflow == ViewWorkflow::createLinkedEntity) {
    // Reported once no other day has been chosen for 600 ms.
    auto generation = std::make_shared<unsigned long>(0);
    dateSelectionAdapter->dateSelectionSubject.asObservable()
        .observeOn(main)
        .subscribe([weak, generation](Date d) {
          // Each choice takes a new number, and its timer acts if that number is still the latest.
          // Choices at 0 and 200 ms take 1 and 2: the timer at 600 ms sees 2 and gives up, the one
          // at 800 ms matches and reports. The counter is shared because timers outlive this call,
          // and needs no lock as both closures run on the main thread.
          const unsigned long mine = ++*generation;
          QTimer::singleShot(600, [weak, generation, mine, d] {
            auto self = weak.lock();
            if (!self || mine != *generation) return;
            // The report precedes the closing. A delegate that no longer exists is skipped, and
            // the screen closes all the same.
            if (auto delegate = self->delegate.lock()) delegate->didSelectDate(d);
            self->closeView(nullptr);
          });
        })
        .disposed(disposeBag);
  }
  // Subscribed in every workflow, as a day can be refused with a message in any of them.
  dateSelectionAdapter->infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const InfoAlert& alert) {
        if (auto self = weak.lock()) showInfoAlert(*self, alert);
      })
      .disposed(disposeBag);
}

EntityPayload DateSelectionViewController::payload(NavigationIntent intent, bool withDate) const {
  EntityPayload p;
  // The chosen day, the wizard's due date.
  if (withDate) p.data = {platform::ui::AnyHashable(*dateSelectionAdapter->startDate)};
  p.entityType = EntityType::dueDate;
  p.wizardStep = wizardStep();
  p.navigationIntent = intent;
  p.transactionMode = TransactionMode::createOrUpdate;
  return p;
}

void DateSelectionViewController::didSelectDone() {
  // Next can be triggered with no day chosen; it then sends nothing, and this test also meets the
  // precondition of payload.
  if (!dateSelectionAdapter->startDate) return;
  if (dateSelectionObserver) dateSelectionObserver(payload(NavigationIntent::goForward, true));
}

void DateSelectionViewController::didSelectBack() {
  // The day chosen goes back too: it is there on the next visit.
  if (dateSelectionObserver)
    dateSelectionObserver(payload(NavigationIntent::goBack, dateSelectionAdapter->startDate.has_value()));
}

// The argument is a step relative to the month in view, -1 back and 1 forward, whereas the Today
// button goes to a fixed date.
void DateSelectionViewController::didTapOnScrollToPreviousMonth() { calendarView->scrollToSegment(-1); }
void DateSelectionViewController::didTapOnScrollToNextMonth() { calendarView->scrollToSegment(1); }
void DateSelectionViewController::didTapOnScrollToToday() { calendarView->scrollToDate(dateSelectionAdapter->today); }

}  // namespace tavrine
