#pragma once
// The two screens every settings list uses: the list of a project's records as cards
// with a create-new card, whose editor opens in the inspector when the screen sits in
// a panel layout and is pushed otherwise; and the form of one record, which hands
// what it saves or deletes (after a confirmation) to its opener and closes. The
// record-specific parts (cells, layouts, adapters) come in as hooks from the
// builders of each screen. GUI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/shared/coded/FilteringMethod.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/CollectionView.h"

namespace platform::ui {
class DiffableDataSource;
class SearchBar;
}

namespace tavrine {

class FilteringMethodDelegate;
class TwoChoiceRadioButton;
class SettingsListViewController;
class SettingsFormViewController;

// Cells, layout and data source of a settings screen's collection view.
struct SettingsCollectionHooks {
  std::function<void(platform::ui::CollectionView&)> registerCells;
  platform::ui::CollectionView::CellProvider cellProvider;
  std::function<platform::ui::SectionLayout(int section, int width)> layout;
  std::function<void(std::shared_ptr<platform::ui::DiffableDataSource>)> setDataSource;
};

struct SettingsListHooks {
  std::string titleKey;       // the screen's title
  std::string entityNameKey;  // the record's name in the delete confirmation
  SettingsCollectionHooks collection;
  // Subscribes the adapter's requests: edit (none: a new record) and delete.
  std::function<void(std::function<void(std::optional<platform::ui::AnyHashable>)> edit,
                     std::function<void(platform::ui::AnyHashable)> remove, platform::rx::DisposeBag& bag)>
      connect;
  // The editor of a record (none: a new one).
  std::function<std::shared_ptr<SettingsFormViewController>(const std::optional<platform::ui::AnyHashable>&)>
      makeEditor;
  // Stores a save or deletion; the record deleted is given as its payload.
  std::function<void(const EntityPayload&)> store;
  std::function<EntityPayload(const platform::ui::AnyHashable&)> deletionPayload;
  std::function<void()> bind;
  // Where the editor opens: in the inspector (true) or pushed.
  std::function<void(bool)> editsInInspector;

  // Selection mode. The records already chosen (left out of the list) and the
  // filtering method, before the view loads.
  std::function<void(const std::set<std::string>& alreadyChosen)> preselect;
  // A click on a card of the list, and its undoing.
  std::function<bool(platform::ui::IndexPath)> canSelect;
  std::function<void(platform::ui::IndexPath)> didSelect, didDeselect;
  // The adapter's selection changes and its add-new rights, for the screen to show.
  std::function<void(std::function<void(const CellSelection&)>, platform::rx::DisposeBag&)> connectSelection;
  std::function<void(std::function<void(bool mayAdd)>, platform::rx::DisposeBag&)> connectPermissions;
  // What the screen reports on Done: the chosen records.
  std::function<EntityPayload()> selectionPayload;

  // Filter mode: the adapter's filtering method (set and followed), the control's
  // receiver of a chosen method, and the adapter's signal after each change of the choice.
  std::function<void(FilteringMethod)> setFilteringMethod;
  std::function<void(std::function<void(FilteringMethod)>, platform::rx::DisposeBag&)> connectFilteringMethod;
  std::function<std::weak_ptr<FilteringMethodDelegate>()> filteringMethodDelegate;
  std::function<void(std::function<void()>, platform::rx::DisposeBag&)> connectAutoApply;
};

// The two methods a filter's criterion offers, with their titles.
struct FilteringChoice {
  FilteringMethod first = FilteringMethod::doesHave;
  std::string firstTitle;
  FilteringMethod second = FilteringMethod::doesNotHave;
  std::string secondTitle;
};

// A settings list manages its records (workflow manageEntity, the default) or,
// opened with openForSelection, is a picker: cards toggle with a click, the
// records already chosen are left out, and Done hands the chosen ones to the
// observer and closes the list. Either way it has a search field over the
// cards, and its add-new button follows the user's right to write.
class SettingsListViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  SettingsListViewController(platform::rx::SchedulerPtr genericScheduler,
                             std::shared_ptr<TavrineViewAdapter2> listAdapter, SettingsListHooks hooks);
  const SettingsListHooks hooks;
  // The editor open now, if any.
  std::weak_ptr<SettingsFormViewController> openEditor;
  QPointer<platform::ui::SearchBar> searchBar;

  // Makes the list a picker; call before it is shown, then present it (see presentSettingsPicker).
  void openForSelection(const std::set<std::string>& alreadyChosen,
                        std::function<void(const EntityPayload&)> selectionObserver);
  // Makes the list a filter's criterion beside the filter editor; call before the
  // view loads. The records `chosen` show ticked and `method` chosen; every change
  // of either goes to `selectionObserver` at once.
  void openForFilterCreation(const std::set<std::string>& chosen, FilteringMethod method, FilteringChoice choice,
                             std::function<void(const EntityPayload&)> selectionObserver);
  // Receives the chosen records on Done (selection mode), or each change (filter mode).
  std::function<void(const EntityPayload&)> entitySelectionObserver;
  QPointer<TwoChoiceRadioButton> twoChoiceRadioButton;
  void didSelectDone() override;

  // Opens the record's form (a new one's when none); a form in the inspector holding typed text
  // asks "Leave without saving?" before it gives its place.
  void openEditorFor(const std::optional<platform::ui::AnyHashable>& entity);
  void confirmDeletion(const platform::ui::AnyHashable& entity);
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  // Save chosen in the question Escape asks over `form`: once it is saved, it closes.
  void saveThenClose(const std::shared_ptr<SettingsFormViewController>& form);

  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;
  void viewWillDisappear(bool animated) override;
  void viewWillDismiss() override;

 private:
  void reportSelection();
  void replaceEditor(const std::optional<platform::ui::AnyHashable>& entity);
  void formSaved(const std::shared_ptr<SettingsFormViewController>& form, const EntityPayload& payload);
  std::optional<FilteringChoice> filteringChoice_;
  // Save chosen in "Leave without saving?": once that form is saved, the record asked for
  // (none: a new one) opens in its place.
  struct OpenOnceSaved {
    std::weak_ptr<SettingsFormViewController> form;
    std::optional<platform::ui::AnyHashable> entity;
    bool close = false;  // nothing opens: the form closes
  };
  void goOnAfterSave(const std::shared_ptr<SettingsFormViewController>& form);
  std::optional<OpenOnceSaved> openOnceSaved_;
};

struct SettingsFormHooks {
  std::string newTitleKey;     // the title for a new record
  std::string editTitleKey;    // the title for one the user may change
  std::string entityNameKey;   // the record's name in the delete confirmation
  SettingsCollectionHooks collection;
  // Whether the form shows a stored record (the edit title, the delete button).
  std::function<bool()> isEditing;
  std::function<bool()> mayEdit;
  // The form's own bindings (pickers and the like), then the form framework's.
  std::function<void(SettingsFormViewController&, platform::rx::DisposeBag&)> bindExtras;
  std::function<void()> bindForm;
  std::function<void()> save;
  std::function<void()> tearDown;
};

class SettingsFormViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  SettingsFormViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateEntityAdapter> form,
                             SettingsFormHooks hooks);
  const SettingsFormHooks hooks;
  // Set by the opener before the view loads.
  std::function<void(const EntityPayload&)> entityModificationObserver;

  // A save: reported, then the form closes unless it sits in the inspector.
  void didSave(const EntityPayload& payload);
  // A deletion: confirmed, reported, closed.
  void confirmDeletion(const EntityPayload& payload);
  std::string screenTitle() const;
  void showTitle();
  // Whether the user typed into a field: as the form's values tell it, where it keeps those it opened
  // with; else one field edited, or any text in the form of a new record.
  bool holdsTypedText();
  bool isSaved() const { return saved_; }
  // Typed text makes Escape and the menu commands ask first.
  bool holdsUnsavedWork() override { return holdsTypedText(); }
  void confirmLeavingWithoutSaving() override;
  using GenericCreateCollectionVC::pressDefaultButton;  // the question's Save

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didSelectDone() override;

 private:
  bool saved_ = false;
};

// Shows `picker` (made a picker with openForSelection) over `opener` in a sheet of
// its own navigation, as the key editor and the wizards open their pickers.
void presentSettingsPicker(BaseViewController& opener, const std::shared_ptr<SettingsListViewController>& picker);

// Binds the outputs every settings form has to its screen, on the GUI thread with
// the screen still there: saves, deletions, alerts and copied-text notices.
template <typename Form>
void bindSettingsFormOutputs(SettingsFormViewController& screen, Form& form, platform::rx::DisposeBag& bag) {
  auto weak = std::weak_ptr<SettingsFormViewController>(
      std::static_pointer_cast<SettingsFormViewController>(screen.weak_from_this().lock()));
  auto on = [&](const auto& relay, auto handler) {
    relay.asObservable()
        .observeOn(platform::rx::MainScheduler::instance())
        .subscribe([weak, handler](const auto& value) {
          if (auto self = weak.lock()) handler(*self, value);
        })
        .disposed(bag);
  };
  on(form.entityModificationRelay, [](SettingsFormViewController& s, const EntityPayload& p) { s.didSave(p); });
  on(form.didIndicateToDeleteEntityRelay,
     [](SettingsFormViewController& s, const EntityPayload& p) { s.confirmDeletion(p); });
  on(form.errorAlert, [](SettingsFormViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  on(form.infoAlert, [](SettingsFormViewController& s, const InfoAlert& a) { showInfoAlert(s, a); });
  on(form.snackbarMessage, [](SettingsFormViewController& s, const std::string& m) { s.showCopiedToast(m); });
  // Who may change the record is known once the form is ready.
  on(form.userPermissionsRelay, [](SettingsFormViewController& s, const auto&) { s.showTitle(); });
}

}  // namespace tavrine
