#pragma once
// The card that settings lists show one record with (platforms, features, statuses,
// tags, glossary terms): a rounded card with an icon, a title, an optional second
// line and a multi-purpose image that is a selection circle, a remove mark or
// nothing by the screen's workflow; its context menu offers inspect, edit and
// delete, or remove. The card reports requests for the record it shows to its
// EntityInteractionDelegate2 (or, for stateful cards, to its EntityInteractionDelegate).
// GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/ui/AnyHashable.h"

class QVBoxLayout;
class QHBoxLayout;

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

// What a card asks of its owner.
enum class CardRequest { select, edit, remove, delete_ };

// The keys pressed with a selecting click: 1 command (control), 2 shift, 0 none, 3 not a click.
int selectionModifierCode(bool fromClick);

class EntityCard : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  explicit EntityCard(EntityType kind, QWidget* parent = nullptr);

  QPointer<ImageView> multiPurposeButton;
  QPointer<ImageView> cardImage;
  QPointer<TavrineLabel> cardTitle;
  QPointer<TavrineLabel> cardSubtitle;
  QPointer<TavrineView> cardBackground;
  QPointer<QHBoxLayout> titleRow;
  QPointer<QHBoxLayout> extraRow;  // cards with more to show add it here
  std::weak_ptr<EntityInteractionDelegate2> delegate2;
  std::weak_ptr<EntityInteractionDelegate> delegate;
  // The record shown (plain cards) and, for stateful cards, the value reported instead.
  std::optional<platform::ui::AnyHashable> shownEntity;
  std::optional<platform::ui::AnyHashable> statefulViewModel;
  UiState uiState{false, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  // Which workflows turn a click on the card into a selection request.
  bool selectsOnClick = false;

  // The title keys and actions of the context menu, from the last configuration.
  std::vector<std::pair<std::string, CardRequest>> contextMenuCommands() const;
  void report(CardRequest request);
  int lastSelectionModifier = 0;

  void selectCell() override;
  void deselectCell() override;
  void prepareForReuse() override;

  Q_INVOKABLE void didRequestToSelectEntity();
  Q_INVOKABLE void didRequestToEditEntity();
  Q_INVOKABLE void didRequestToRemoveEntity();
  Q_INVOKABLE void didRequestToDeleteEntity();

 protected:
  // Shows the record: title, state and delegate; the card's taps follow the workflow.
  void configureCard(const platform::ui::AnyHashable& entity, const UiState& state,
                     std::weak_ptr<EntityInteractionDelegate2> delegate);
  void contextMenuEvent(QContextMenuEvent* event) override;
  const EntityType kind_;
};

}  // namespace tavrine
