#pragma once
// Small values around tasks: a due date in transit from the date picker,
// the first weekday of the user's calendar as a 0-based index (Sunday 0),
// a task as the home screen's card shows it (its remaining count leaves out
// values translated since, by anyone or any import), and the lock status of a key
// from the marks its values carry. Stateless; safe from any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

class TranslationSorter;

struct DueDate {
  platform::docdb::Timestamp date;
  friend bool operator==(const DueDate&, const DueDate&) = default;
};

// The platform's numbering (1 Sunday ... 7 Saturday) as 0 ... 6; anything else 0.
int firstWeekdayIndex(int firstWeekday);
// Of the current locale's calendar.
int currentCalendarFirstWeekdayIndex();

// The value keys (TaskJobViewModel::valueKey) of jobs whose values are translated.
using TranslatedJobValues = std::set<std::string>;

// Of the user's open jobs in the tasks, the value keys of those whose value the
// keys hold translated (UntranslatedValue.h). A job whose key
// is not among the keys stays untranslated.
TranslatedJobValues translatedJobValues(const std::vector<TaskViewModel>& tasks, const std::string& userId,
                                        const std::vector<TranslationKeyViewModel>& keys, bool assets);

struct TaskOverviewViewModel {
  std::string id;
  std::string name;
  long remainingTranslationsCount = 0;
  platform::docdb::Timestamp dueDate;
  std::string description;
  std::string projectId;
  TaskViewModel associatedTask;

  // The user's open jobs in the task whose values are not translated yet; the name twice.
  static TaskOverviewViewModel make(const TaskViewModel& task, const std::string& userId,
                                    const TranslatedJobValues& translated = {});
  // The due date in the "ddMMyyyy" template of the user's locale.
  std::string dueDateText() const;
  friend bool operator==(const TaskOverviewViewModel&, const TaskOverviewViewModel&) = default;
};

class PendingTaskDetector {
 public:
  virtual ~PendingTaskDetector() = default;
  virtual UserInteractionStatus keyLockStatus(const std::vector<TranslationValueViewModel>& values) const = 0;
};

// The first value in the sorter's order with a mark decides: an order's
// confirmation code locks as pending translation, else a task id as pending
// task (blank marks count as none); no mark leaves the key editable.
class PendingTaskDetectorImpl : public PendingTaskDetector {
 public:
  explicit PendingTaskDetectorImpl(std::shared_ptr<const TranslationSorter> translationSorter)
      : translationSorter(std::move(translationSorter)) {}
  UserInteractionStatus keyLockStatus(const std::vector<TranslationValueViewModel>& values) const override;
  const std::shared_ptr<const TranslationSorter> translationSorter;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TaskOverviewViewModel> {
  std::size_t operator()(const tavrine::TaskOverviewViewModel& t) const {
    return tavrine::hashOf(t.id, t.name, t.remainingTranslationsCount, t.dueDate.seconds(), t.dueDate.nanoseconds(),
                           t.description, t.projectId, t.associatedTask);
  }
};

template <>
struct std::hash<tavrine::DueDate> {
  std::size_t operator()(const tavrine::DueDate& d) const {
    return std::hash<std::int64_t>()(d.date.seconds()) ^ (std::hash<std::int32_t>()(d.date.nanoseconds()) << 1);
  }
};
