#pragma once
// The filters of the current project as cards: managed (opened from the
// project's actions), picked by the key list (saved, prebuilt and one-time
// filters, in a sheet over the list), or the filter step of a wizard. The
// filter editor opens inside this screen's navigation, on its stack. A pick
// goes to `filterSelectionObserver`. A thin renderer of ManageFiltersAdapter;
// GUI thread only.

#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/filters/adapters/ManageFiltersAdapter.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "platform/rx/PublishSubject.h"

namespace tavrine {

class CreateFilterViewController;

class ManageFiltersViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  using EditorFactory = std::function<std::shared_ptr<CreateFilterViewController>()>;

  ManageFiltersViewController(std::shared_ptr<ManageFiltersAdapter> adapter, platform::rx::SchedulerPtr genericScheduler,
                              EditorFactory createFilterVCFactory);

  const std::shared_ptr<ManageFiltersAdapter> manageFiltersAdapter;
  const EditorFactory createFilterVCFactory;
  std::function<void(const EntityPayload&)> filterSelectionObserver;
  std::function<void(bool)> didFinishLoadingObserver;
  const platform::rx::PublishSubject<bool> enableNextButtonSubject;

  void setWizardStep(WizardStep step) override;
  // Opens the editor on a filter (none: a new one), stored or one-time.
  void requestFilterEditor(const std::optional<FilterViewModel>& filter, bool inMemory);
  // The editor open now, if any.
  std::shared_ptr<CreateFilterViewController> openEditor() const { return editor_.lock(); }
  void emitSelection();
  void confirmDelete(const FilterViewModel& filter);

  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectDone() override;
  Q_INVOKABLE void didSelectToGoForwardInWizard(QObject* sender) override;
  Q_INVOKABLE void didSelectToGoBackInWizard(QObject* sender) override;
  Q_INVOKABLE void didSelectClear(QObject* sender) override;
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  Q_INVOKABLE void didSelectSync(QObject* sender) override;

 private:
  void configureNavigationBar();
  void nameListByStep();
  void showSelection(const CellSelection& selection);
  void updateOneTimeFilterCard(const CreateNewViewModel& card);
  void goBackInWizard();
  bool isWizard() const;

  std::weak_ptr<CreateFilterViewController> editor_;
  std::shared_ptr<platform::ui::BarButtonItem> nextButton_;
};

}  // namespace tavrine
