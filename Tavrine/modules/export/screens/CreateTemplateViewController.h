#pragma once
// The create-and-edit wizard of export templates: the step list with each
// step's completion and highlight above the keys-in-scope notice, and the
// page of the current step beside it (format, scope, languages, delivery,
// options, name, and the run of the built template last). The format and
// language steps are the shared step screens, shown inside the page. Each page
// reports to CreateTemplateAdapter, which decides the next step; saved
// templates go to `entityModificationObserver`. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/modules/export/adapters/ExportFileDeliveryAdapter.h"
#include "Tavrine/modules/export/adapters/ExportOptionsAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"
#include "platform/rx/Observable.h"

class QLabel;
class QPushButton;

namespace tavrine {

class ExportCompleteViewController;
class FileFormatsViewController;
class ProjectLangsViewController;
class WizardFrame;
class WizardStepScreen;

class CreateTemplateViewController : public BaseViewController {
  Q_OBJECT
 public:
  CreateTemplateViewController(std::shared_ptr<CreateTemplateAdapter> adapter,
                               std::function<std::shared_ptr<ExportCompleteViewController>()> exportCompleteVCFactory,
                               platform::rx::SchedulerPtr genericScheduler);

  const std::shared_ptr<CreateTemplateAdapter> createTemplateAdapter;
  const std::function<std::shared_ptr<ExportCompleteViewController>()> exportCompleteVCFactory;
  // The project's saved filters the scope step offers besides all keys, as they change.
  std::function<platform::rx::Observable<std::vector<FilterViewModel>>()> savedFilters;
  std::function<void(const EntityPayload&)> entityModificationObserver;
  // The format and language steps: a new screen each time the step shows.
  std::function<std::shared_ptr<FileFormatsViewController>()> fileFormatsVCFactory;
  std::function<std::shared_ptr<ProjectLangsViewController>()> projectLangsVCFactory;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  struct Views {
    QPointer<WizardFrame> frame;
    QPointer<LinkLabel> scopeNotice;
    QPointer<QWidget> stepPage;
    // The buttons of the bar under the page, for the step shown.
    QPointer<QPushButton> nextButton;
    QPointer<QPushButton> backButton;
  } views;
  std::optional<WizardStep> shownStep;
  std::shared_ptr<ExportOptionsAdapter> exportOptionsAdapter;
  std::shared_ptr<ExportFileDeliveryAdapter> exportFileDeliveryAdapter;
  std::shared_ptr<ExportCompleteViewController> exportCompleteScreen;
  // The step screen shown in the current page, if the step has one.
  std::shared_ptr<WizardStepScreen> stepScreen;

  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;
  void viewWillDismiss() override;
  // The choices made toward a template not yet stored, from a chosen format on: Escape, the menu
  // commands and quitting ask first.
  bool holdsUnsavedWork() override;
  void confirmLeavingWithoutSaving() override;

  void showStepScreen(WizardStep step);
  void reloadStepList();
  void report(EntityPayload payload);
  // The keys in scope in a window of their own, once they are counted.
  void didClickOnScopeNotice();
  // A new filter in the filter-editor window; it comes back through the saved
  // filters, or as a one-time filter (inMemoryFilterCreated).
  void didRequestToAddNewEntity();
  using BaseViewController::didRequestToAddNewEntity;

 protected:
  void loadView() override;

 private:
  void setScopeNotice(const std::string& text);
  // The one-time filter made for this wizard is applied at once, without leaving the step.
  void applyOneTimeFilter(const EntityPayload& payload);
  std::vector<FilterViewModel> savedFilters_;
  std::optional<FilterViewModel> oneTimeFilter_;
  // The scope page's choice not yet reported (the id; empty for all keys).
  std::optional<std::string> scopeChoice_;
  // A step was reported: what it holds is the wizard's only copy until the template is stored.
  bool reported_ = false;
  QWidget* makeFormatPage();
  QWidget* makeScopePage();
  QWidget* makeLanguagesPage();
  // The page of a step screen: the step's title over the screen, whose bottom bar
  // carries Next and Go back in the frame's place for it.
  QWidget* stepScreenPage(WizardStep step, const std::shared_ptr<WizardStepScreen>& screen);
  void retireStepScreen();
  QWidget* makeOptionsPage();
  QWidget* makeDeliveryPage();
  QWidget* makeNamePage();
  QWidget* makeRunPage();
  // The page's title over its content; the frame's own bar's Go back and Next report `payload`.
  QWidget* page(WizardStep step, QWidget* content, const std::function<EntityPayload(NavigationIntent)>& payload);
};

}  // namespace tavrine
