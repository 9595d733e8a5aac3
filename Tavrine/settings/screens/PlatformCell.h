#pragma once
// The card of one platform: its icon (the image just chosen in the form, else the
// cached icon file) and its name, on the platforms screen, the built-in cards of the
// platform form and the key editor. GUI thread only.

#include "Tavrine/projects/Platform.h"
#include "Tavrine/settings/screens/EntityCard.h"

namespace tavrine {

class PlatformCell : public EntityCard {
  Q_OBJECT
 public:
  explicit PlatformCell(QWidget* parent = nullptr);
  std::optional<PlatformViewModel> viewModel;
  void configure(const PlatformViewModel& platform, const UiState& state,
                 std::weak_ptr<EntityInteractionDelegate2> delegate);
};

}  // namespace tavrine
