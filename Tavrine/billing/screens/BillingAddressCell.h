#pragma once
// One billing address as a card: the billed name over the postal text with its
// invoice e-mail. While choosing for an order the card shows a selection
// circle (the list selects it); while managing a click on it asks to edit the
// address. GUI thread only.

#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

class BillingAddressCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  explicit BillingAddressCell(QWidget* parent = nullptr);
  QPointer<ImageView> multiPurposeButton;
  QPointer<ImageView> primaryIndicator;
  QPointer<TavrineLabel> orgName;
  QPointer<TavrineLabel> orgAddress;
  QPointer<TavrineView> cardBackground;
  std::weak_ptr<EntityInteractionDelegate2> delegate2;
  std::optional<BillingAddressViewModel> viewModel;

  void configure(const BillingAddressViewModel& address, const UiState& state,
                 std::weak_ptr<EntityInteractionDelegate2> delegate);
  Q_INVOKABLE void didRequestToEditAddress();
  void selectCell() override;
  void deselectCell() override;
  void awakeFromNib() override;
  void prepareForReuse() override;
};

}  // namespace tavrine
