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

#include "Tavrine/modules/keyeditor/adapters/KeyAttributesAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/pickers/FilterPanelViewController.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

// How a section of the key-attribute screen is laid out at a width (the
// collection view's, less nothing: the section insets are taken off here).
platform::ui::SectionLayout keyAttributesSectionLayout(KeyAttributesSection section, int width, bool horizontallyRegular);
// Member cards in as many columns of at least 240 points (scaled) as fit,
// or one full-width column below two.
platform::ui::SectionLayout memberColumnsLayout(int width, int leadingTrailingInsets, int spacing);

class KeyAttributesViewController : public FilterPanelViewController {
  Q_OBJECT
 public:
  KeyAttributesViewController(std::shared_ptr<KeyAttributesAdapter> adapter,
                              platform::rx::SchedulerPtr genericScheduler, DateSelectionFactory dateSelectionVCFactory);
  ~KeyAttributesViewController() override;

  const std::shared_ptr<KeyAttributesAdapter> keyAttributesAdapter;
  std::function<void(const EntityPayload&)> keyAttributesSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  Q_INVOKABLE void didSelectDone() override;

  // The payload Done sends: the form's criteria as the one data element.
  EntityPayload selectionPayload() const;

 private:
  class CellDelegates;
  void setupCollectionView();
  void setupNavigationBar() override;
  void reloadAll();

  std::shared_ptr<CellDelegates> delegates_;
};

}  // namespace tavrine
