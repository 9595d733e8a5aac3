#pragma once
// The key criteria of a filter (name, description, screenshots, plural,
// character limit, custom attributes, who and when last modified): a thin
// renderer of its KeyAttributesAdapter. Every accepted change is handed to
// whoever embedded it 300 ms after the last one, and again on Done; the date
// picker opens when the adapter asks for a date. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/modules/keyeditor/KeyAttributesAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

class DateSelectionViewController;
class NavBarView;

// How a section of the key-attribute screen is laid out at a width (the
// collection view's, less nothing: the section insets are taken off here).
platform::ui::SectionLayout keyAttributesSectionLayout(KeyAttributesSection section, int width, bool horizontallyRegular);
// Member cards in as many columns of at least 240 points (scaled) as fit,
// or one full-width column below two.
platform::ui::SectionLayout memberColumnsLayout(int width, int leadingTrailingInsets, int spacing);

class KeyAttributesViewController : public BaseViewController {
  Q_OBJECT
 public:
  using DateSelectionFactory = std::function<std::shared_ptr<DateSelectionViewController>()>;

  KeyAttributesViewController(std::shared_ptr<KeyAttributesAdapter> adapter,
                              platform::rx::SchedulerPtr genericScheduler, DateSelectionFactory dateSelectionVCFactory);
  ~KeyAttributesViewController() override;

  DateSelectionFactory dateSelectionVCFactory;
  const std::shared_ptr<KeyAttributesAdapter> keyAttributesAdapter;
  std::function<void(const EntityPayload&)> keyAttributesSelectionObserver;
  QPointer<NavBarView> navBarView;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectDone() override;
  void didCollapseSplitView() override;
  void didExpandSplitView() override;

  // The payload Done sends: the form's criteria as the one data element.
  EntityPayload selectionPayload() const;
  std::shared_ptr<DateSelectionViewController> presentedDatePicker() const { return datePicker_.lock(); }

 protected:
  void loadView() override;

 private:
  class CellDelegates;
  void setupCollectionView();
  void setupNavigationBar();
  void reloadSections(const std::vector<KeyAttributesSection>& sections);
  void reloadAll();
  void showSelection(KeyAttributesIndexPath path, bool selected);
  void presentDateSelection(std::optional<platform::docdb::Timestamp> date);

  std::shared_ptr<CellDelegates> delegates_;
  std::weak_ptr<DateSelectionViewController> datePicker_;
};

}  // namespace tavrine
