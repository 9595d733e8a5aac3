#pragma once
// The language step of the export-template, task and order wizards over its
// adapter: the language cards, the all-or-none selector, Next with the chosen
// languages in card order and Go back with none. GUI thread.

#include <memory>

#include "Tavrine/wizard/adapters/ProjectLangsAdapter.h"
#include "Tavrine/wizard/screens/WizardStepScreen.h"

namespace tavrine {

class ProjectLangsViewController : public WizardStepScreen {
  Q_OBJECT
 public:
  ProjectLangsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ProjectLangsAdapter> adapter);

  const std::shared_ptr<ProjectLangsAdapter> projectLangsAdapter;
  // The wizard's form adapter hears forward and back here.
  std::function<void(const EntityPayload&)> languagesSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  void didSelectBack() override;
  void viewWillDismiss() override;

 protected:
  const std::function<void(const EntityPayload&)>& stepObserver() const override {
    return languagesSelectionObserver;
  }
  void rebuildTitleAndButtons() override { setupTitleAndButtons("title_languages"); }

 private:
  bool inWizard() const;
  // Set by the first card the user clicks; the chosen rows the adapter restores after
  // the first load may reach the list later than that click.
  bool userChoseOnList = false;
};

}  // namespace tavrine
