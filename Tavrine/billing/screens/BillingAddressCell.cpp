/*
 * Builds the card's widgets once and then refills them as the list reuses the cell. configure
 * writes the texts, picks the icon and attaches the click for the workflow at hand, and it keeps
 * the address and the delegate that the click later needs. prepareForReuse takes the texts, the
 * button's image and the gestures off again.
 */
#include "Tavrine/billing/screens/BillingAddressCell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

BillingAddressCell::BillingAddressCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  cardBackground = new TavrineView(this);
  cardBackground->setBackgroundColor(QApplication::palette().color(QPalette::Base));
  cardBackground->setBorderWidth(1);
  cardBackground->setBorderColor(kitColor("color_label_border"));
  cardBackground->applyStyle();
  auto* column = new QVBoxLayout(cardBackground);
  column->setContentsMargins(scaledPoints(12), scaledPoints(8), scaledPoints(10), scaledPoints(8));
  column->setSpacing(scaledPoints(4));
  auto* line = new QHBoxLayout;
  line->setSpacing(scaledPoints(8));
  primaryIndicator = new ImageView(cardBackground, scaledPoints(18));
  orgName = new TavrineLabel(cardBackground);
  // Qt would otherwise guess the format and render a name that looks like markup; plain text shows
  // it as it is stored.
  orgName->setTextFormat(Qt::PlainText);
  QFont bold = orgName->font();
  bold.setBold(true);
  orgName->setFont(bold);
  multiPurposeButton = new ImageView(cardBackground, scaledPoints(22));
  line->addWidget(primaryIndicator);
  line->addWidget(orgName, 1);
  line->addWidget(multiPurposeButton);
  column->addLayout(line);
  orgAddress = new TavrineLabel(cardBackground);
  orgAddress->setTextFormat(Qt::PlainText);
  orgAddress->setWordWrap(true);
  orgAddress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(orgAddress, 1);
  outer->addWidget(cardBackground);
  drawsSelection = false;
}

void BillingAddressCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // No primary marker on the cards.
  primaryIndicator->clearImage();
  primaryIndicator->hide();
  cardBackground->setCornerRadius(8);
  cardBackground->applyStyle();
}

void BillingAddressCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  multiPurposeButton->clearImage();
  orgAddress->clear();
  orgName->clear();
  // viewModel and delegate2 keep their old values until the next configure; with the gestures
  // gone, a click on the card no longer reaches them.
  removeAllGestureRecognizers(cardBackground);
  removeAllGestureRecognizers(multiPurposeButton);
}

void BillingAddressCell::configure(const BillingAddressViewModel& address, const UiState& state,
                                   std::weak_ptr<EntityInteractionDelegate2> delegate) {
  // Clearing first keeps gestures from piling up when a card is configured again without
  // prepareForReuse, so one click asks once.
  removeAllGestureRecognizers(cardBackground);
  orgName->setText(QString::fromStdString(address.name));
  orgAddress->setText(QString::fromStdString(address.formattedAddress()));
  if (state.workflow == ViewWorkflow::orderCreation) {
    multiPurposeButton->setImageName(state.selected ? "icon_selected_circle" : "icon_not_selected_circle");
  } else {
    multiPurposeButton->clearImage();
    // The handler is passed by name as a string, so renaming the method means changing this text
    // too. In a workflow other than these two the card has neither icon nor click.
    if (state.workflow == ViewWorkflow::manageEntity) addTapGesture(cardBackground, this, "didRequestToEditAddress");
  }
  viewModel = address;
  delegate2 = std::move(delegate);
}

void BillingAddressCell::didRequestToEditAddress() {
  auto d = delegate2.lock();
  if (viewModel && d) d->didRequestToEditEntity(platform::ui::AnyHashable(*viewModel), EntityType::billingAddress);
}

// Changes the icon alone, so a selection needs no new configure; the names must match the ones
// configure uses.
void BillingAddressCell::selectCell() { multiPurposeButton->setImageName("icon_selected_circle"); }
void BillingAddressCell::deselectCell() { multiPurposeButton->setImageName("icon_not_selected_circle"); }

}  // namespace tavrine
