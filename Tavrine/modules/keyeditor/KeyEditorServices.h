#pragma once
// The least the key editor's adapters need of services of other areas, so
// that they stay testable without a database: the user's machine-translation
// preferences and the task tracker of the open project. The object-graph
// factory implements them over the user settings and the task status tracker.

#include <optional>
#include <string>

#include "Tavrine/shared/coded/DoNotWarnMeAgain.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"

namespace tavrine {

struct TranslationValueViewModel;

class KeyEditorPreferences {
 public:
  virtual ~KeyEditorPreferences() = default;
  // Read synchronously on the user-settings queue.
  virtual std::optional<MachineTranslationProvider> preferredMachineTranslationProvider() const = 0;
  virtual bool isDoNotWarnMeAgainSet(DoNotWarnMeAgain warning) const = 0;
  virtual void saveDoNotWarnMeAgain(DoNotWarnMeAgain warning) = 0;
};

class KeyEditorTasks {
 public:
  virtual ~KeyEditorTasks() = default;
  // Emits whenever the project's tasks have been loaded again.
  virtual platform::rx::Observable<bool> projectTasksSignal(const std::string& projectId) = 0;
  // The job the edited value completes for the user, none when it completes none.
  virtual platform::rx::Single<std::optional<TaskJobViewModel>> completeJob(const std::string& keyId,
                                                                            const TranslationValueViewModel& value,
                                                                            const UserViewModel& user) = 0;
};

}  // namespace tavrine
