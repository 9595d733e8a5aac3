#pragma once
// The wizards' shared steps, one wiring for the factory
// (DIFactory::wizardSteps()): the name screen, the language step and the
// file-format step that the task, order and template wizards open
// (SettingsScreenBuilders.cpp). Every call builds a new step with a new
// adapter, over the inputs the factory fills once (DIFactory::wizardStepInputs()).

#include <functional>
#include <memory>

#include "platform/rx/Scheduler.h"

namespace tavrine {

class DummyProvider;
class EntityIdGenerator;
class FileFormatsViewController;
class GengoTranslationFeasibility;
class NameEntityAdapter;
class NameEntityViewController;
class PermissionResolver;
class ProjectLangsAdapter;
class ProjectLangsViewController;
class UserSettingsProvider;

// Everything the wizards' steps are built over.
struct WizardStepInputs {
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  // The steps' scope over the settings, the permissions they check and the name screen's record ids.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // What the orders' wiring makes: the languages the human-translation service
  // can use, new for every language step.
  std::function<std::shared_ptr<GengoTranslationFeasibility>()> makeTranslationFeasibility;
  std::function<std::shared_ptr<DummyProvider>()> makeDummyProvider;
};

class WizardStepWiring final {
 public:
  explicit WizardStepWiring(WizardStepInputs inputs);

  std::shared_ptr<NameEntityAdapter> makeNameEntityAdapter() const;
  std::shared_ptr<NameEntityViewController> makeNameEntityViewController() const;
  std::shared_ptr<ProjectLangsAdapter> makeProjectLangsAdapter() const;
  std::shared_ptr<ProjectLangsViewController> makeProjectLangsViewController() const;
  std::shared_ptr<FileFormatsViewController> makeFileFormatsViewController() const;

 private:
  const WizardStepInputs in_;
};

}  // namespace tavrine
