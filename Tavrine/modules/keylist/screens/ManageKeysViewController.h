#pragma once
// The key list of a project: a search field, the notice that only a task's
// keys are listed, and the virtualised list of key rows (or the empty row).
// A thin renderer of its ManageKeysAdapter: it shows each snapshot the
// adapter emits and sends the search text, selections, deletions (the row's
// button or menu, or the Delete key on the selected row, each confirmed
// first) and the empty row's action back. Alerts are presented by the screen
// that holds the list. GUI thread only; the adapter's work is handed to its
// generic scheduler.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "platform/rx/DisposeBag.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace platform::ui {
class CollectionView;
class DiffableSnapshot;
class SearchBar;
}  // namespace platform::ui

namespace tavrine {

class TavrineSpinner;

class EmptyResultActionDelegate;

class ManageKeysViewController : public QWidget {
  Q_OBJECT
 public:
  ManageKeysViewController(std::shared_ptr<ManageKeysAdapter> adapter, platform::rx::SchedulerPtr mainScheduler,
                           QWidget* parent = nullptr);
  ~ManageKeysViewController() override;

  const std::shared_ptr<ManageKeysAdapter> manageKeysAdapter;
  QPointer<platform::ui::CollectionView> mainView;
  QPointer<QWidget> searchBarContainer;
  QPointer<platform::ui::SearchBar> searchBar;
  // Beside the search field in the manage workflow; enabled while the user may write keys.
  QPointer<QToolButton> addNewKeyButton;
  // Beside the search field: filter (its icon filled while a filter is applied), sort, and
  // scroll to the key open in the editor.
  QPointer<QToolButton> filterButton;
  QPointer<QToolButton> sortButton;
  QPointer<QToolButton> scrollToActiveItemButton;
  QPointer<QWidget> whereAreMyKeysContainer;
  QPointer<QPushButton> whereAreMyKeysButton;
  // Over the list while the project's keys load for the first time.
  QPointer<TavrineSpinner> loadingSpinner;
  // In its place, above the rows, while the list shows only its first rows and the rest loads.
  QPointer<QProgressBar> loadingBar;
  // Set by the opener: the key to show in the editor beside the list.
  std::function<void(const TranslationKeyViewModel&)> showKeyInEditor;
  // Set by the opener: the create-key form, empty or with a key to copy.
  std::function<void(const std::optional<TranslationKeyViewModel>&)> presentCreateKey;
  // Set by the opener: the filter editor and the sort list, each from the button under it.
  std::function<void(QWidget* anchor)> presentFilters;
  std::function<void(QWidget* anchor)> presentSortOptions;
  // Set by the opener of the key editor: told before the filter or the sort changes what
  // the list shows, so that the open key's unsaved edits are saved first.
  std::function<void()> willChangeContext;
  // What the screen shows now (the last snapshot applied).
  const ManageKeysSnapshot& currentSnapshot() const { return snapshot_; }

  // Loads: views, bindings, then the adapter's start.
  void viewDidLoad();
  void viewWillDismiss();
  // Asks before the key of the payload is deleted; the adapter deletes it on "Delete".
  void confirmKeyDeletion(const EntityPayload& payload);
  // The add button: clears the search and the filter, then opens the create-key form.
  void addNewEntity();
  // The buttons' actions, also the window toolbar's (sent along the responder chain) and
  // the key editor's. A widget sender (another window's button) anchors what opens.
  Q_INVOKABLE void didRequestToSelectFilter(QObject* sender = nullptr);
  Q_INVOKABLE void didRequestToSort(QObject* sender = nullptr);
  Q_INVOKABLE void didRequestToScrollToActiveItem(QObject* sender = nullptr);
  // The where-are-my-keys notice's button: why a task's list holds only some keys.
  Q_INVOKABLE void didClickOnWhereAreKeys(QObject* sender = nullptr);
  void showWhereAreMyKeysInfo();
  void updateFilterButton(bool active);

 private:
  // `rows` is the snapshot's item table, made where the snapshot was made.
  void applySnapshot(const ManageKeysSnapshot& snapshot, std::shared_ptr<platform::ui::DiffableSnapshot> rows);
  void onGeneric(std::function<void(ManageKeysAdapter&)> work);
  void requestDeletion(int row);
  void showLoading(bool loading);
  void showFirstRowsLoading(bool shown);

  platform::rx::SchedulerPtr mainScheduler_;
  platform::rx::DisposeBag disposeBag_;
  ManageKeysSnapshot snapshot_;
  bool filterActive_ = false;
  // What the empty list's "Add new key" does.
  std::shared_ptr<EmptyResultActionDelegate> emptyResultAction_;
};

}  // namespace tavrine
