#pragma once
// The task wizard: its five steps listed with their check marks and the current
// one highlighted, the keys-in-scope notice under them, and the page of the
// current step beside them: the scope (the filters screen), the languages,
// the members of each language, the due date, the name. Each page reports to the
// CreateTaskAdapter, which decides the next step; the finished task goes to
// `taskTransactionObserver`, whose list stores it. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "platform/rx/Observable.h"

class QPushButton;

namespace tavrine {

class DateSelectionViewController;
class KeysInScopeView;
class LangAssignmentViewController;
class ManageFiltersViewController;
class NameEntityViewController;
class ProjectLangsViewController;
class WizardFrame;

class CreateTaskViewController : public GenericCreateTableVC, public DismissesSplitViewController {
  Q_OBJECT
 public:
  struct Factories {
    std::function<std::shared_ptr<ProjectLangsViewController>()> projectLangsFactory;
    std::function<std::shared_ptr<LangAssignmentViewController>()> langAssignmentsFactory;
    std::function<std::shared_ptr<DateSelectionViewController>()> dateSelectionFactory;
    std::function<std::shared_ptr<NameEntityViewController>()> nameEntityVCFactory;
    // The scope step: the project's filters, one picked or none for all keys.
    std::function<std::shared_ptr<ManageFiltersViewController>()> manageFiltersFactory;
  };
  CreateTaskViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateTaskAdapter> adapter,
                           Factories factories);

  const std::shared_ptr<CreateTaskAdapter> createTaskAdapter;
  const Factories factories;
  std::function<void(const EntityPayload&)> taskTransactionObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  struct Views {
    QPointer<WizardFrame> frame;
    QPointer<KeysInScopeView> scopeView;
    QPointer<QWidget> stepPage;
    // The buttons of the bar under the page, for the step shown.
    QPointer<QPushButton> nextButton;
    QPointer<QPushButton> backButton;
  } views;
  std::optional<WizardStep> shownStep;
  // The screen of the page shown, for the steps that have one.
  std::shared_ptr<BaseViewController> stepScreen;

  void showStep(WizardStep step);
  void placeScopeToolbarItems(WizardStep step);
  void reloadStepList();
  // A step's report: handed to the adapter, then the page of the step it leads back to.
  void report(const EntityPayload& payload);
  Q_INVOKABLE void didClickOnScopeNotice() override;
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  Q_INVOKABLE void didChangeSearchQueryInToolBarSearchBar(const QVariant& object) override;
  const std::type_info& popToViewController() const override;

  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;
  void viewWillDismiss() override;
  // The choices made toward a task not yet stored: a one-time filter made for it, and every step
  // from the languages on. Escape, the menu commands and quitting ask first.
  bool holdsUnsavedWork() override;
  void confirmLeavingWithoutSaving() override;

 protected:
  void loadView() override;

 private:
  std::shared_ptr<KeysInScopeViewDelegate> noticeDelegate_;
  std::weak_ptr<ManageFiltersViewController> filtersVC_;
  QWidget* makeScopePage();
  QWidget* screenPage(WizardStep step, std::shared_ptr<BaseViewController> screen);
  void retireStepScreen();
  void setNextEnabled(bool enabled);
};

}  // namespace tavrine
