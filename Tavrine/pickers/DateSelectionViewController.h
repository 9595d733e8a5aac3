#pragma once
// The date picker: the month calendar with its week-day titles, month navigation,
// a Today button and the legend. As a modal picker a choice is reported 600 ms after
// the last one and the picker closes; as the task wizard's step a choice enables
// Next, and Next and Back send the payload. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/pickers/CalendarViews.h"
#include "Tavrine/pickers/adapters/DateSelectionAdapter.h"

namespace tavrine {

class DateSelectionDelegate {
 public:
  virtual ~DateSelectionDelegate() = default;
  virtual void didSelectDate(std::optional<Date> date) = 0;
};

class DateSelectionViewController : public BaseViewController {
  Q_OBJECT
 public:
  DateSelectionViewController(platform::rx::SchedulerPtr genericScheduler,
                              std::shared_ptr<DateSelectionAdapter> adapter);

  QPointer<CalendarView> calendarView;
  QPointer<TavrineLabel> todayLabel, selectedDayLabel;
  QPointer<TavrineView> todayColor, selectedDayColor;
  QPointer<QWidget> scrollToPreviousMonth, scrollToNextMonth, scrollToToday;
  const std::shared_ptr<DateSelectionAdapter> dateSelectionAdapter;
  std::weak_ptr<DateSelectionDelegate> delegate;
  std::function<void(const EntityPayload&)> dateSelectionObserver;
  std::vector<std::string> weekdaySymbols;

  void setupViews() override;
  void viewDidAppear(bool animated) override;
  void configureBindings() override;
  void didSelectDone() override;
  void didSelectBack() override;
  Q_INVOKABLE void didTapOnScrollToPreviousMonth();
  Q_INVOKABLE void didTapOnScrollToNextMonth();
  Q_INVOKABLE void didTapOnScrollToToday();

 protected:
  void loadView() override;

 private:
  void configure(CalendarCell& cell);
  EntityPayload payload(NavigationIntent intent, bool withDate) const;
  std::shared_ptr<platform::ui::BarButtonItem> nextButton_;
};

}  // namespace tavrine
