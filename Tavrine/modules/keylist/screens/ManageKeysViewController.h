#pragma once
// The key list of a project: a search field, the notice that only a task's
// keys are listed, and the virtualised list of key rows (or the empty row).
// A thin renderer of its ManageKeysAdapter: it shows each snapshot the
// adapter emits and sends the search text, selections, deletions and the
// empty row's action back. GUI thread only; the adapter's work is handed to
// its generic scheduler.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Tavrine/modules/keylist/ManageKeysAdapter.h"
#include "platform/rx/DisposeBag.h"

class QLabel;

namespace platform::ui {
class CollectionView;
class SearchBar;
}  // namespace platform::ui

namespace tavrine {

class ManageKeysViewController : public QWidget {
  Q_OBJECT
 public:
  ManageKeysViewController(std::shared_ptr<ManageKeysAdapter> adapter, platform::rx::SchedulerPtr mainScheduler,
                           QWidget* parent = nullptr);
  ~ManageKeysViewController() override;

  const std::shared_ptr<ManageKeysAdapter> manageKeysAdapter;
  QPointer<platform::ui::CollectionView> mainView;
  QPointer<platform::ui::SearchBar> searchBar;
  QPointer<QWidget> whereAreMyKeysContainer;
  // Set by the opener: the key to show in the editor beside the list.
  std::function<void(const TranslationKeyViewModel&)> showKeyInEditor;
  // What the screen shows now (the last snapshot applied).
  const ManageKeysSnapshot& currentSnapshot() const { return snapshot_; }

  // Loads: views, bindings, then the adapter's start.
  void viewDidLoad();
  void viewWillDismiss();

 private:
  void applySnapshot(const ManageKeysSnapshot& snapshot);
  void onGeneric(std::function<void(ManageKeysAdapter&)> work);

  platform::rx::SchedulerPtr mainScheduler_;
  platform::rx::DisposeBag disposeBag_;
  ManageKeysSnapshot snapshot_;
};

}  // namespace tavrine
