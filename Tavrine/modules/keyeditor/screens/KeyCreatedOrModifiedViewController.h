#pragma once
// One audit criterion of a filter (when keys or values were created or last
// modified, by whom, in which languages): a thin renderer of its
// KeyCreatedOrModifiedAdapter. Each change the adapter applies is handed at
// once to whoever embedded the screen, and again on Done. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/modules/keyeditor/adapters/KeyCreatedOrModifiedAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/pickers/FilterPanelViewController.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

platform::ui::SectionLayout keyCreatedOrModifiedSectionLayout(KeyCreatedOrModifiedSection section, int width,
                                                              bool horizontallyRegular);

class KeyCreatedOrModifiedViewController : public FilterPanelViewController {
  Q_OBJECT
 public:
  KeyCreatedOrModifiedViewController(std::shared_ptr<KeyCreatedOrModifiedAdapter> adapter,
                                     platform::rx::SchedulerPtr genericScheduler,
                                     DateSelectionFactory dateSelectionVCFactory);
  ~KeyCreatedOrModifiedViewController() override;

  const std::shared_ptr<KeyCreatedOrModifiedAdapter> keyCreatedOrModifiedAdapter;
  std::function<void(const EntityPayload&)> keyCreationSelectionObserver;
  const KeyModifiedViewPurpose keyModifiedViewPurpose;

  void setupViews() override;
  void configureBindings() override;
  Q_INVOKABLE void didSelectDone() override;

 private:
  class CellDelegates;
  void setupCollectionView();
  void setupNavigationBar() override;

  std::shared_ptr<CellDelegates> delegates_;
};

}  // namespace tavrine
