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

#include "Tavrine/modules/keylist/adapters/TranslationAttributesAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/pickers/FilterPanelViewController.h"

namespace tavrine {

class TranslationAttributesViewController : public FilterPanelViewController {
  Q_OBJECT
 public:
  TranslationAttributesViewController(std::shared_ptr<TranslationAttributesAdapter> adapter,
                                      platform::rx::SchedulerPtr genericScheduler,
                                      DateSelectionFactory dateSelectionVCFactory);
  ~TranslationAttributesViewController() override;

  const std::shared_ptr<TranslationAttributesAdapter> translationAttributesAdapter;
  TranslationAttributesViewPurpose attributesViewPurpose = TranslationAttributesViewPurpose::translation;
  std::function<void(const EntityPayload&)> translationAttributesSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  Q_INVOKABLE void didSelectDone() override;

 private:
  class CellDelegates;
  void configureCollectionView();
  void setupNavigationBar() override;
  void reloadSections(const std::vector<TranslationAttributesSection>& sections);
  void reloadAll();
  void sendSelection();

  std::shared_ptr<CellDelegates> delegates_;
};

}  // namespace tavrine
