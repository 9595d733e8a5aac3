/*
 * Builds two kinds of rows for the project form: a country card and an editable attribute key,
 * each with a remove button. configure stores the model and a weak delegate and decides whether
 * removal is offered. Typing and removal are reported to the delegate; the cells do not change the
 * project or take themselves out of the list.
 */
#include "Tavrine/modules/project/screens/ProjectFormCells.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/pickers/CountryRows.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// The caller connects the click and sets the accessible name, since the button shows just an icon
// and the name depends on the row's item.
QToolButton* removeButtonIn(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  button->setToolTip(QString::fromStdString(platform::strings::localized("title_remove")));
  return button;
}

}  // namespace

CountryCCell::CountryCCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new TavrineView(this);
  card->setCornerRadius(8);
  card->setBackgroundColor(QApplication::palette().color(QPalette::Base));
  card->applyStyle();
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(scaledPoints(12), scaledPoints(8), scaledPoints(8), scaledPoints(8));
  countryFlag = new ImageView(card, scaledPoints(21));
  countryName = new TavrineLabel(card);
  removeButton = removeButtonIn(card);
  line->addWidget(countryFlag);
  line->addWidget(countryName, 1);
  line->addWidget(removeButton);
  outer->addWidget(card);
  drawsSelection = false;
  connect(removeButton, &QToolButton::clicked, this, [this] { didRequestToRemoveEntity(); });
  removeButton->hide();
}

void CountryCCell::configure(const TavrineCountry& country, const UiState& state,
                             std::weak_ptr<EntityInteractionDelegate2> delegate) {
  showFlagOrPlaceholder(*countryFlag, countryFlagImage(country.alpha2Code));
  countryName->setText(QString::fromStdString(country.localizedName));
  // The state must be stored before offersRemoveCommand is asked below, because that reads
  // uiState; otherwise a reused cell would decide by its previous item's state.
  viewModel = country;
  uiState = state;
  delegate2 = std::move(delegate);
  removeButton->setAccessibleName(removeButtonName(country.localizedName));
  removeButton->setVisible(offersRemoveCommand());
}

void CountryCCell::prepareForReuse() {
  countryName->clear();
  removeButton->hide();
}

// The single rule behind the button, the context menu and the request itself. Both conditions must
// hold: with interaction enabled but the workflow at manageEntity, for example, removal is not
// offered.
bool CountryCCell::offersRemoveCommand() const {
  return uiState.userInteractionStatus == UserInteractionStatus::interactionEnabled &&
         uiState.workflow == ViewWorkflow::createLinkedEntity;
}

// Checks the rule again because it can be invoked without the button. If the delegate is gone, the
// request is dropped.
void CountryCCell::didRequestToRemoveEntity() {
  if (!viewModel || !offersRemoveCommand()) return;
  if (auto d = delegate2.lock()) d->didRequestToRemoveEntity(platform::ui::AnyHashable(*viewModel), EntityType::country);
}

void CountryCCell::contextMenuEvent(QContextMenuEvent* event) {
  if (!offersRemoveCommand()) return;
  QMenu menu(this);
  menu.addAction(QString::fromStdString(platform::strings::localized("title_remove")), this,
                 [this] { didRequestToRemoveEntity(); });
  // exec runs its own event loop until the menu closes, so the cell's state may change meanwhile;
  // didRequestToRemoveEntity therefore checks it afresh.
  menu.exec(event->globalPos());
}

RequiredAttributesCell::RequiredAttributesCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  keyField = new QLineEdit(this);
  keyField->setPlaceholderText(QString::fromStdString(platform::strings::localized("custom_attribute_name")));
  removeButton = removeButtonIn(this);
  line->addWidget(keyField, 1);
  line->addWidget(removeButton);
  drawsSelection = false;
  // textEdited fires for the user's typing but not for setText or clear, so configure and
  // prepareForReuse do not come back to the delegate as edits. The stored key is updated first, so
  // the delegate receives the new text.
  connect(keyField, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!viewModel) return;
    viewModel->key = text.toStdString();
    removeButton->setAccessibleName(removeButtonName(viewModel->key));
    if (auto d = delegate.lock()) d->didChangeCustomAttribute(*viewModel);
  });
  connect(removeButton, &QToolButton::clicked, this, [this] { didTapRemove(); });
}

// A row can be edited and removed when interaction is enabled and the attribute is not marked
// isRequired. One marked so shows its key in a disabled field without a remove button, even while
// the form is enabled.
void RequiredAttributesCell::configure(const CustomAttributesViewModel& model,
                                       std::weak_ptr<RequiredAttributesDelegate> newDelegate) {
  const bool enabled = model.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  keyField->setText(QString::fromStdString(model.key));
  keyField->setEnabled(enabled && !model.isRequired);
  removeButton->setAccessibleName(removeButtonName(model.key));
  removeButton->setVisible(enabled && !model.isRequired);
  viewModel = model;
  delegate = std::move(newDelegate);
}

void RequiredAttributesCell::prepareForReuse() { keyField->clear(); }

// The model passed on carries the key as last typed, not as it was when the cell was configured.
void RequiredAttributesCell::didTapRemove() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didRequestToRemoveCustomAttribute(*viewModel);
}

}  // namespace tavrine
