#pragma once
// What the key list's filter and sort buttons open: the list of the project's
// filters in a sheet over the list's window (saved, prebuilt and one-time
// filters, and the editor inside it), a menu to edit, change or clear an
// applied filter, and the sort list in a popover at its button. A picked
// filter is applied to the list; one saved from the editor of the applied
// filter is stored and applied at once; a deleted one is removed and the list
// shows every key again. GUI thread.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/ui_kit/EntityPayload.h"

class QWidget;

namespace platform::ui {
class ViewController;
}

namespace tavrine {

class CreateFilterViewController;
class ManageFiltersViewController;
class ManageKeysViewController;
class SortListViewController;

class KeyListFilterPresenter : public QObject {
  Q_OBJECT
 public:
  using EditorFactory = std::function<std::shared_ptr<CreateFilterViewController>()>;
  using SortListFactory = std::function<std::shared_ptr<SortListViewController>()>;
  using FilterListFactory = std::function<std::shared_ptr<ManageFiltersViewController>()>;
  // Stores (or, with isDeleted, removes) a filter; calls back with the error, or null.
  using FilterStore = std::function<void(const FilterViewModel&, std::function<void(std::exception_ptr)>)>;

  KeyListFilterPresenter(ManageKeysViewController& list, EditorFactory makeEditor, SortListFactory makeSortList,
                         FilterStore store);
  ~KeyListFilterPresenter() override;

  // The filters list the filter button opens (without one, the editor opens).
  FilterListFactory makeFilterList;
  // Sent before the list changes what it shows, so an open key's edits are saved first.
  std::function<void()> willChangeContext;

  // The filter button: the filters list, or with a filter applied a menu to edit,
  // change or clear it.
  void presentFilters(QWidget* anchor);
  void presentFilterList();
  void presentFilterEditor(const std::optional<FilterViewModel>& toEdit);
  void clearFilter();
  void presentSortOptions(QWidget* anchor);

  std::shared_ptr<CreateFilterViewController> filterEditor() const;
  std::shared_ptr<SortListViewController> sortList() const;
  std::shared_ptr<ManageFiltersViewController> filterList() const;
  std::optional<FilterViewModel> appliedFilter() const;

 private:
  void didFinishEditing(const EntityPayload& payload);
  void apply(const EntityPayload& payload);
  platform::ui::ViewController& anchor();

  QPointer<ManageKeysViewController> list_;
  EditorFactory makeEditor_;
  SortListFactory makeSortList_;
  FilterStore store_;
  std::shared_ptr<platform::ui::ViewController> anchor_;
  std::weak_ptr<CreateFilterViewController> editor_;
  std::weak_ptr<SortListViewController> sortList_;
  std::weak_ptr<ManageFiltersViewController> filterList_;
};

}  // namespace tavrine
