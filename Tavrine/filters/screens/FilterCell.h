#pragma once
// A filter's card in the filter list: its name, a circle that shows the
// selection in the pickers (nothing when managing), and a context menu to
// edit (or inspect), duplicate and delete it. Requests go to the list adapter.
// GUI thread.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QFontMetrics;
class QFrame;
class QString;

namespace tavrine {

class ImageView;
class TavrineLabel;

class FilterDuplicationDelegate;

class FilterCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  explicit FilterCell(QWidget* parent = nullptr);

  QPointer<ImageView> multiPurposeButton;
  QPointer<TavrineLabel> filterTitle;
  QPointer<QFrame> cardBackground;
  std::weak_ptr<EntityInteractionDelegate2> delegate2;
  std::weak_ptr<FilterDuplicationDelegate> duplicationDelegate;
  std::optional<FilterViewModel> viewModel;
  UiState uiState;

  void configure(const FilterViewModel& filter, const UiState& state, std::weak_ptr<EntityInteractionDelegate2> delegate);
  void prepareForReuse() override;
  void selectCell() override;
  void deselectCell() override;
  // The card's width that shows `name` whole beside its circle.
  static int widthShowing(const QString& name, const QFontMetrics& metrics);
  // The context menu's commands, in order.
  std::vector<std::pair<std::string, std::function<void()>>> contextMenuCommands();

  Q_INVOKABLE void didRequestToEditEntity();
  Q_INVOKABLE void didRequestToDeleteEntity();
  Q_INVOKABLE void didRequestToRemoveEntity();
  Q_INVOKABLE void didRequestToDuplicateEntity();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace tavrine
