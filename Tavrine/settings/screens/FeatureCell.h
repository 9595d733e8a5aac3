#pragma once
// The card of one feature: its name, whether it is available or not in the countries
// that follow, the flags of its first five countries and a count of the rest.
// GUI thread only.

#include <array>

#include "Tavrine/projects/Feature.h"
#include "Tavrine/settings/screens/EntityCard.h"

namespace tavrine {

class FeatureCell : public EntityCard {
  Q_OBJECT
 public:
  explicit FeatureCell(QWidget* parent = nullptr);
  std::array<QPointer<ImageView>, 5> countryFlags;
  QPointer<TavrineLabel> plusXMoreLabel;
  std::optional<FeatureViewModel> viewModel;
  void configure(const FeatureViewModel& feature, const UiState& state,
                 std::weak_ptr<EntityInteractionDelegate2> delegate);
  void prepareForReuse() override;
};

}  // namespace tavrine
