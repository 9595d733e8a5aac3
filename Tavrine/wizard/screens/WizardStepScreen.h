#pragma once
// The screen base of the language and file-format wizard steps: a collection view
// with the all-or-none selector above it and the Next and Go back buttons below,
// selection shown as the adapter reports it, and the step's payloads handed to the
// observer its wizard set. GUI thread.

#include <functional>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "platform/ui/CollectionView.h"

namespace tavrine {

class AllOrNoneCompoundButton2;

class WizardStepScreen : public GenericCollectionVC {
  Q_OBJECT
 public:
  using GenericCollectionVC::GenericCollectionVC;

  QPointer<AllOrNoneCompoundButton2> allOrNoneButton;

  // The forward payload with the step's data, or the back payload (no data).
  EntityPayload stepPayload(NavigationIntent intent, std::vector<platform::ui::AnyHashable> data, EntityType type) const;
  // To the observer the wizard set, when it set one.
  void send(const EntityPayload& payload) const;
  virtual const std::function<void(const EntityPayload&)>& stepObserver() const = 0;

 protected:
  template <typename Cell>
  static void registerCell(platform::ui::CollectionView& view, const char* id) {
    view.registerCell(id, [] { return loadCellFromNib<Cell>(); });
  }
  void loadView() override;
  // The title, Next and, when pushed or shown as the split view's detail, Go back.
  void setupTitleAndButtons(const char* titleKey);
  void reflectSelection(platform::ui::IndexPath path, bool selected);
  void setForwardEnabled(bool enabled);
  virtual void rebuildTitleAndButtons() = 0;
  void didCollapseSplitView() override;
  void didExpandSplitView() override;
};

}  // namespace tavrine
