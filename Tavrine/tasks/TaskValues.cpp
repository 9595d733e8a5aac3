#include "Tavrine/tasks/TaskValues.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>

#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

int firstWeekdayIndex(int firstWeekday) {
  if (firstWeekday < 1 || firstWeekday > 7) return 0;
  return firstWeekday - 1;
}

int currentCalendarFirstWeekdayIndex() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status) || !calendar) return 0;
  // ICU numbers the days as the platform does: UCAL_SUNDAY is 1.
  return firstWeekdayIndex(int(calendar->getFirstDayOfWeek(status)));
}

TaskOverviewViewModel TaskOverviewViewModel::make(const TaskViewModel& task, const std::string& userId) {
  return {task.id, task.name, long(task.openJobs(userId).size()), task.dueDate, task.name, task.projectId, task};
}

std::string TaskOverviewViewModel::dueDateText() const {
  return localizedString(double(dueDate.seconds()) + dueDate.nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
}

UserInteractionStatus PendingTaskDetectorImpl::keyLockStatus(const std::vector<TranslationValueViewModel>& values) const {
  const auto sorted = translationSorter ? translationSorter->sortTranslationValues(values) : values;
  for (const auto& value : sorted) {
    if (value.associatedConfirmationCode && !isBlank(*value.associatedConfirmationCode))
      return UserInteractionStatus::pendingTranslation;
    if (value.associatedTaskId && !isBlank(*value.associatedTaskId)) return UserInteractionStatus::pendingTask;
  }
  return UserInteractionStatus::interactionEnabled;
}

}  // namespace tavrine
