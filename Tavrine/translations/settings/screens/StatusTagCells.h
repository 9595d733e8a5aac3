#pragma once
// The cards of a translation status and of a tag (icon tinted in the entity's
// colour, name), the small chip of a tag in a key row, and the card of a
// translation issue kind, which reports to the key filters'
// EntityInteractionDelegate. GUI thread only.

#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/settings/screens/EntityCard.h"
#include "Tavrine/shared/coded/TranslationIssue.h"

class QHBoxLayout;

namespace tavrine {

class StatusCell : public EntityCard {
  Q_OBJECT
 public:
  explicit StatusCell(QWidget* parent = nullptr);
  std::optional<StatusViewModel> viewModel;
  void configure(const StatusViewModel& status, const UiState& state,
                 std::weak_ptr<EntityInteractionDelegate2> delegate);
};

class TagCell : public EntityCard {
  Q_OBJECT
 public:
  explicit TagCell(QWidget* parent = nullptr);
  std::optional<TagViewModel> viewModel;
  void configure(const TagViewModel& tag, const UiState& state, std::weak_ptr<EntityInteractionDelegate2> delegate);
};

// A tag's chip in a key row: its name, and where the organisation shows tag
// colours, the tag icon tinted in the tag's colour on no background;
// otherwise a rounded chip on the mini-tag background.
class MiniTagCell : public QWidget {
  Q_OBJECT
 public:
  explicit MiniTagCell(QWidget* parent = nullptr);
  QPointer<TavrineView> tagRoundedBackground;
  QPointer<ImageView> tagImage;
  QPointer<TavrineLabel> tagTitle;
  void configure(const TagViewModel& tag, const UiState& state);
  void prepareForReuse();

 private:
  QHBoxLayout* content_ = nullptr;  // owned by the chip
};

// One kind of translation issue as a card of the key filters. The row (a stateful
// issue of the filter screen) travels to the delegate unchanged.
class TranslationIssueCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  explicit TranslationIssueCell(QWidget* parent = nullptr);
  QPointer<ImageView> multiPurposeButton;
  QPointer<ImageView> translationIssueImage;
  QPointer<TavrineLabel> translationIssueTitle;
  QPointer<TavrineView> cardBackground;
  std::weak_ptr<EntityInteractionDelegate> entityInteractionsDelegate;
  std::optional<platform::ui::AnyHashable> viewModel;
  std::optional<TranslationIssue> issue;
  int lastSelectionModifier = 0;

  void configure(TranslationIssue issue, const UiState& state, const platform::ui::AnyHashable& row,
                 std::weak_ptr<EntityInteractionDelegate> delegate);
  void prepareForReuse() override;
  void selectCell() override;
  void deselectCell() override;
  Q_INVOKABLE void didRequestToSelectTranslationIssue();
  Q_INVOKABLE void didRequestToRemoveTranslationIssue();
  // The modifier code of a request (1 command, 2 shift, 0 none, 3 not from a click).
  void requestSelection(int modifierCode);
};

}  // namespace tavrine
