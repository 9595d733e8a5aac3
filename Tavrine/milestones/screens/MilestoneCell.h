#pragma once
// The card of one milestone: its name, its estimated release day (the day in UTC,
// written in the user's locale) and a badge when it is the project's current or next
// milestone. The milestones list edits or picks it, the key editor removes it from
// the key. GUI thread only.

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/settings/screens/EntityCard.h"

namespace tavrine {

class MilestoneCell : public EntityCard {
  Q_OBJECT
 public:
  explicit MilestoneCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> releaseDateLabel;
  QPointer<TavrineView> currentOrNextContainer;
  QPointer<TavrineLabel> currentOrNextLabel;
  QPointer<QWidget> noneContainer;
  std::optional<MilestoneViewModel> viewModel;
  void configure(const MilestoneViewModel& milestone, const UiState& state,
                 std::weak_ptr<EntityInteractionDelegate2> delegate);
  void prepareForReuse() override;
};

}  // namespace tavrine
