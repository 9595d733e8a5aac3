#pragma once
// The filter editor: the name field and the criteria rows of its
// CreateFilterAdapter on the left, and beside them the editor of the row last
// chosen (platforms, tags, milestones, features, key attributes, key creation,
// base value, translations, the summary with the matching technique), which
// reports its selections to the form. Save hands the built filter to the opener and closes; Delete asks
// first. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/filters/adapters/CreateFilterAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrine {

class FilterSummaryViewController;
class NavBarView;
class TavrineLabel;

// A criterion row: its title on the left, what was chosen on the right.
class FilterOptionCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> sortAndFilterLabel;
  QPointer<TavrineLabel> selectedSortAndFilter;
  std::optional<FilterOptionViewModel> viewModel;
  void buildLayout();
  void configure(const FilterOptionViewModel& model);
  void setSelected(bool selected) override;
};

class CreateFilterViewController : public BaseViewController {
  Q_OBJECT
 public:
  // A criteria panel of the key list's and key editor's screens (key
  // attributes, key created, base value, translations) in the filter-making
  // workflow, showing the form's choice and reporting each change of it.
  // The wiring builds them: those screens stand above this one.
  using CriteriaPanelFactory = std::function<std::shared_ptr<BaseViewController>(
      const CreateFilterAdapter& form, std::function<void(const EntityPayload&)> report)>;

  struct Factories {
    CriteriaPanelFactory keyAttributes;
    CriteriaPanelFactory keyCreation;
    CriteriaPanelFactory baseValueAttributes;
    CriteriaPanelFactory translationAttributes;
    // The project's platforms, tags, features or milestones as their list in filter
    // mode, showing the form's choice (ids and method) and reporting each change of it.
    std::function<std::shared_ptr<BaseViewController>(EntityType, const std::vector<std::string>& ids,
                                                      FilteringMethod method,
                                                      std::function<void(const EntityPayload&)> report)>
        criterionList;
    std::function<std::shared_ptr<FilterSummaryViewController>()> filterSummary;
  };

  CreateFilterViewController(std::shared_ptr<CreateFilterAdapter> adapter, platform::rx::SchedulerPtr genericScheduler,
                             Factories factories);
  ~CreateFilterViewController() override;

  const std::shared_ptr<CreateFilterAdapter> createFilterAdapter;
  ViewPurpose viewPurpose = ViewPurpose::inspect;
  // The opener's receiver of the saved or deleted filter.
  std::function<void(const EntityPayload&)> entityModificationObserver;

  QPointer<NavBarView> navBarView;
  QPointer<QLineEdit> nameField;
  QPointer<LinkLabel> keysInScopeView;
  QPointer<QLabel> footerLabel;
  QPointer<QLabel> editorTitle;
  QPointer<QWidget> editorPanel;
  QPointer<QPushButton> saveButton;
  QPointer<QPushButton> deleteButton;

  // The editors last opened (none before their row was chosen).
  std::shared_ptr<BaseViewController> managePlatformsVC;
  std::shared_ptr<BaseViewController> manageTagsVC;
  std::shared_ptr<BaseViewController> manageFeaturesVC;
  std::shared_ptr<BaseViewController> manageMilestoneVC;
  std::shared_ptr<FilterSummaryViewController> filterSummaryVC;
  std::shared_ptr<BaseViewController> keyAttributesVC;
  std::shared_ptr<BaseViewController> keyCreationVC;
  std::shared_ptr<BaseViewController> baseValueAttributeVC;
  std::shared_ptr<BaseViewController> translationAttributeVC;
  std::optional<CreateFilterSection> shownSection() const { return shownSection_; }

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectDone() override;
  Q_INVOKABLE void didRequestDelete();
  // A name typed or a criterion changed here: leaving asks first, as every form with unsaved work does.
  bool holdsUnsavedWork() override;
  void confirmLeavingWithoutSaving() override;

  // The adapter's save choice: hand the payload on, close, or both.
  void handleSaveAndClose(SaveAndClose choice, const EntityPayload& payload);
  // Shows the editor of a section beside the rows.
  void displayCriterionEditor(CreateFilterSection section);

 protected:
  void loadView() override;

 private:
  void reloadRows();
  void embed(const std::shared_ptr<BaseViewController>& editor, const std::string& title);
  void tearDownEditors();
  void updateButtons();

  Factories factories_;
  std::shared_ptr<BaseViewController> shownEditor_;
  std::optional<CreateFilterSection> shownSection_;
};

}  // namespace tavrine
