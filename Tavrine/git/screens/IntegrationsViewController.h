#pragma once
// The Git integrations screen of a project, pushed by the project actions:
// the integrations as cards and the card that creates one. A new or edited
// integration is made in the wizard, which hands it back to be stored; a
// deletion is confirmed first and marks the record deleted; a run opens the
// progress window (in this window when the run cannot be handed to a window
// of its own). Thin over IntegrationsAdapter. GUI thread only.

#include <functional>
#include <memory>

#include "Tavrine/git/adapters/IntegrationsAdapter.h"
#include "Tavrine/ui_kit/GenericScreens.h"

namespace tavrine {

class CreateGitIntegrationViewController;
class GenericProgressViewController;

class IntegrationsViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  IntegrationsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<IntegrationsAdapter> adapter,
                             std::function<std::shared_ptr<CreateGitIntegrationViewController>()> createGitIntegrationVCFactory,
                             std::function<std::shared_ptr<GenericProgressViewController>()> progressVCFactory);

  const std::shared_ptr<IntegrationsAdapter> integrationsAdapter;
  const std::function<std::shared_ptr<CreateGitIntegrationViewController>()> createGitIntegrationVCFactory;
  const std::function<std::shared_ptr<GenericProgressViewController>()> progressVCFactory;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didSelectDone() override {}
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  Q_INVOKABLE void didSelectSync(QObject* sender) override;

  void openIntegrationEditor(const std::optional<GitIntegrationViewModel>& integration);
  void confirmDeletion(const GitIntegrationViewModel& integration);
  void showRunProgress(const GitRunRequest& request);
  void presentProgressInWindow(const GitRunRequest& request);
  void updateAddNewAvailability(const std::vector<Permission>& permissions);
  void applyCellSelection(const CellSelection& selection);
  void configureToolbar();
  // The width of a card for a list this wide: as many of at least the minimum as fit.
  static int cardWidth(int listWidth);

 protected:
  void viewWillAppear(bool animated) override;
};

}  // namespace tavrine
