/*
 * Derives small display values from tasks and keys and keeps nothing between calls.
 * translatedJobValues runs first where the remaining count should skip finished translations; its
 * set then goes into TaskOverviewViewModel::make. Both start from the user's open jobs and meet on
 * the job's value key.
 */
#include "Tavrine/tasks/TaskValues.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <map>
#include <memory>

#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/translations/keys/UntranslatedValue.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

int firstWeekdayIndex(int firstWeekday) {
  // Monday, 2, becomes 1; an input such as 0 or 8 falls back to 0, the index for Sunday.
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

TranslatedJobValues translatedJobValues(const std::vector<TaskViewModel>& tasks, const std::string& userId,
                                        const std::vector<TranslationKeyViewModel>& keys, bool assets) {
  // Grouped by key id so the keys are walked just once; one key may have several jobs.
  std::map<std::string, std::vector<TaskJobViewModel>> jobsByKey;
  for (const auto& task : tasks)
    for (auto& job : task.openJobs(userId)) jobsByKey[job.keyId].push_back(std::move(job));
  TranslatedJobValues translated;
  if (jobsByKey.empty()) return translated;
  for (const auto& key : keys) {
    auto jobs = jobsByKey.find(key.id);
    if (jobs == jobsByKey.end()) continue;
    for (const auto& job : jobs->second)
      if (!lacksValue(key, translationValueId(job.language.localeId, toRaw(job.pluralForm)), assets))
        translated.insert(job.valueKey());
  }
  return translated;
}

TaskOverviewViewModel TaskOverviewViewModel::make(const TaskViewModel& task, const std::string& userId,
                                                  const TranslatedJobValues& translated) {
  // With three open jobs and one of their value keys in translated, this ends at 2.
  long remaining = 0;
  for (const auto& job : task.openJobs(userId))
    if (!translated.count(job.valueKey())) ++remaining;
  return {task.id, task.name, remaining, task.dueDate, task.name, task.projectId, task};
}

std::string TaskOverviewViewModel::dueDateText() const {
  // Joins both parts into fractional seconds: 10 s and 500000000 ns give 10.5.
  return localizedString(double(dueDate.seconds()) + dueDate.nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
}

UserInteractionStatus PendingTaskDetectorImpl::keyLockStatus(const std::vector<TranslationValueViewModel>& values) const {
  // Order matters because the first marked value decides; without a sorter the given order stands.
  const auto sorted = translationSorter ? translationSorter->sortTranslationValues(values) : values;
  for (const auto& value : sorted) {
    // The code outranks the task id only within one value: an earlier value with just a task id
    // wins over a later one with a code.
    if (value.associatedConfirmationCode && !isBlank(*value.associatedConfirmationCode))
      return UserInteractionStatus::pendingTranslation;
    if (value.associatedTaskId && !isBlank(*value.associatedTaskId)) return UserInteractionStatus::pendingTask;
  }
  return UserInteractionStatus::interactionEnabled;
}

}  // namespace tavrine
