#pragma once
// The translation criteria of a filter (or, with the same screen, the criteria
// on the base value): a thin renderer of its TranslationAttributesAdapter. It
// turns the adapter's relays into view updates, presents the date picker when
// the adapter asks for a date, and hands the selection to whoever embedded it,
// on every automatic apply and on Done. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/modules/keylist/TranslationAttributesAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"

namespace tavrine {

class DateSelectionViewController;
class NavBarView;

class TranslationAttributesViewController : public BaseViewController {
  Q_OBJECT
 public:
  using DateSelectionFactory = std::function<std::shared_ptr<DateSelectionViewController>()>;

  TranslationAttributesViewController(std::shared_ptr<TranslationAttributesAdapter> adapter,
                                      platform::rx::SchedulerPtr genericScheduler,
                                      DateSelectionFactory dateSelectionVCFactory);
  ~TranslationAttributesViewController() override;

  const std::shared_ptr<TranslationAttributesAdapter> translationAttributesAdapter;
  DateSelectionFactory dateSelectionVCFactory;
  TranslationAttributesViewPurpose attributesViewPurpose = TranslationAttributesViewPurpose::translation;
  std::function<void(const EntityPayload&)> translationAttributesSelectionObserver;
  QPointer<NavBarView> navBarView;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectDone() override;
  void didCollapseSplitView() override;
  void didExpandSplitView() override;

  // The date picker last presented (none before the first).
  std::shared_ptr<DateSelectionViewController> presentedDatePicker() const { return datePicker_.lock(); }

 protected:
  void loadView() override;

 private:
  class CellDelegates;
  void configureCollectionView();
  void configureNavigationBar();
  void reloadSections(const std::vector<TranslationAttributesSection>& sections);
  void reloadAll();
  void showSelection(AttributesIndexPath path, bool selected);
  void presentDatePicker(std::optional<platform::docdb::Timestamp> date);
  void sendSelection();

  std::shared_ptr<CellDelegates> delegates_;
  std::weak_ptr<DateSelectionViewController> datePicker_;
};

}  // namespace tavrine
