#pragma once
// The wizards' shared steps, one wiring for the factory
// (DIFactory::wizardSteps()): the name screen, the language step and the
// file-format step that the task, order and template wizards open
// (SettingsScreenBuilders.cpp). Every call builds a new step with a new adapter.

#include <memory>

namespace tavrine {

class DIFactory;
class FileFormatsViewController;
class NameEntityAdapter;
class NameEntityViewController;
class ProjectLangsAdapter;
class ProjectLangsViewController;

class WizardStepWiring final {
 public:
  std::shared_ptr<NameEntityAdapter> makeNameEntityAdapter() const;
  std::shared_ptr<NameEntityViewController> makeNameEntityViewController() const;
  std::shared_ptr<ProjectLangsAdapter> makeProjectLangsAdapter() const;
  std::shared_ptr<ProjectLangsViewController> makeProjectLangsViewController() const;
  std::shared_ptr<FileFormatsViewController> makeFileFormatsViewController() const;

 private:
  friend class DIFactory;
  explicit WizardStepWiring(const DIFactory& factory) : factory_(factory) {}

  const DIFactory& factory_;
};

}  // namespace tavrine
