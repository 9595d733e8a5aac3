#pragma once
// The status picker of a translation value: the project's statuses in a
// popover beside the value, its current one selected. The first choice is
// delivered to translationStatusSelectionObserver 200 ms later, with
// statusRequester (the value's id) as the payload's requester, and the picker
// closes. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/modules/keylist/adapters/TranslationAttributesAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

class QLabel;

namespace platform::ui {
class CollectionView;
}

namespace tavrine {

class StatusListAdapter;

// One status of the picker: its colour, its name and a mark while selected.
class StatusTableCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> selectedStatus, translationStatusImage, translationStatusTitle;
  std::optional<StatefulTranslationStatus> viewModel;
  // The row's height in desktop points.
  static int rowHeight();
  void buildLayout();
  void configure(const StatefulTranslationStatus& model);
  void setMarked(bool marked);
};

class StatusListViewController : public BaseViewController {
  Q_OBJECT
 public:
  StatusListViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<StatusListAdapter> adapter);
  ~StatusListViewController() override;

  QPointer<platform::ui::CollectionView> mainView;
  const std::shared_ptr<StatusListAdapter> statusListAdapter;
  std::function<void(const EntityPayload&)> translationStatusSelectionObserver;
  std::optional<platform::ui::AnyHashable> statusRequester;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  Q_INVOKABLE void didSelectClear(QObject* sender) override;
  void deliverChosenStatus(const StatusViewModel& status);

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  void configureTable();
};

}  // namespace tavrine
