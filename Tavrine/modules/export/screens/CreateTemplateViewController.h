#pragma once
// The create-and-edit wizard of export templates: the step list with each
// step's completion and highlight above the keys-in-scope notice, and the
// page of the current step beside it (format, scope, languages, delivery,
// options, name, and the run of the built template last). Each page reports
// to CreateTemplateAdapter, which decides the next step; saved templates go
// to `entityModificationObserver`. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/modules/export/wizard/CreateTemplateAdapter.h"
#include "Tavrine/modules/export/wizard/ExportFileDeliveryAdapter.h"
#include "Tavrine/modules/export/wizard/ExportOptionsAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrine {

class ExportCompleteViewController;

class CreateTemplateViewController : public BaseViewController {
  Q_OBJECT
 public:
  CreateTemplateViewController(std::shared_ptr<CreateTemplateAdapter> adapter,
                               std::function<std::shared_ptr<ExportCompleteViewController>()> exportCompleteVCFactory,
                               platform::rx::SchedulerPtr genericScheduler);

  const std::shared_ptr<CreateTemplateAdapter> createTemplateAdapter;
  const std::function<std::shared_ptr<ExportCompleteViewController>()> exportCompleteVCFactory;
  // The project's saved filters the scope step offers besides all keys.
  std::function<std::vector<FilterViewModel>()> savedFilters;
  std::function<void(const EntityPayload&)> entityModificationObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  struct Views {
    QPointer<QVBoxLayout> stepList;
    QPointer<QLabel> scopeNotice;
    QPointer<QVBoxLayout> stepArea;
    QPointer<QWidget> stepPage;
    QPointer<QPushButton> nextButton;
    QPointer<QPushButton> backButton;
  } views;
  std::optional<WizardStep> shownStep;
  std::shared_ptr<ExportOptionsAdapter> exportOptionsAdapter;
  std::shared_ptr<ExportFileDeliveryAdapter> exportFileDeliveryAdapter;
  std::shared_ptr<ExportCompleteViewController> exportCompleteScreen;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;

  void showStepScreen(WizardStep step);
  void reloadStepList();
  void report(EntityPayload payload);

 protected:
  void loadView() override;

 private:
  QWidget* makeFormatPage();
  QWidget* makeScopePage();
  QWidget* makeLanguagesPage();
  QWidget* makeOptionsPage();
  QWidget* makeDeliveryPage();
  QWidget* makeNamePage();
  QWidget* makeRunPage();
  // The page's title, its content and the back and next buttons.
  QWidget* page(WizardStep step, QWidget* content, const std::function<EntityPayload(NavigationIntent)>& payload);
};

}  // namespace tavrine
