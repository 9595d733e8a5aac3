#pragma once
// One audit criterion of a filter (when keys or values were created or last
// modified, by whom, in which languages): a thin renderer of its
// KeyCreatedOrModifiedAdapter. Each change the adapter applies is handed at
// once to whoever embedded the screen, and again on Done. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/modules/keyeditor/KeyCreatedOrModifiedAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

class DateSelectionViewController;
class NavBarView;

platform::ui::SectionLayout keyCreatedOrModifiedSectionLayout(KeyCreatedOrModifiedSection section, int width,
                                                              bool horizontallyRegular);

class KeyCreatedOrModifiedViewController : public BaseViewController {
  Q_OBJECT
 public:
  using DateSelectionFactory = std::function<std::shared_ptr<DateSelectionViewController>()>;

  KeyCreatedOrModifiedViewController(std::shared_ptr<KeyCreatedOrModifiedAdapter> adapter,
                                     platform::rx::SchedulerPtr genericScheduler,
                                     DateSelectionFactory dateSelectionVCFactory);
  ~KeyCreatedOrModifiedViewController() override;

  const std::shared_ptr<KeyCreatedOrModifiedAdapter> keyCreatedOrModifiedAdapter;
  DateSelectionFactory dateSelectionVCFactory;
  std::function<void(const EntityPayload&)> keyCreationSelectionObserver;
  const KeyModifiedViewPurpose keyModifiedViewPurpose;
  QPointer<NavBarView> navBarView;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectDone() override;
  void didCollapseSplitView() override;
  void didExpandSplitView() override;

  std::shared_ptr<DateSelectionViewController> presentedDatePicker() const { return datePicker_.lock(); }

 protected:
  void loadView() override;

 private:
  class CellDelegates;
  void setupCollectionView();
  void setupNavigationBar();
  void reloadSections(const std::vector<KeyCreatedOrModifiedSection>& sections);
  void showSelection(KeyCreatedOrModifiedIndexPath path, bool selected);
  void presentDateSelection(std::optional<platform::docdb::Timestamp> date);

  std::shared_ptr<CellDelegates> delegates_;
  std::weak_ptr<DateSelectionViewController> datePicker_;
};

}  // namespace tavrine
