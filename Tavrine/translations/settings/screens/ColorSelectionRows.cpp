/*
 * Builds the row in which a colour is typed as a hex code, with an icon before the field and a
 * swatch after it. A colour arrives either from the form through configure or from typing; both
 * ways repaint the row through showColour and pass the colour to the palette choice, if there is
 * one. Typed text also goes to the delegate, which is held weakly, so the row never keeps its form
 * alive.
 */
#include "Tavrine/translations/settings/screens/ColorSelectionRows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>

#include "Tavrine/shared/HexColor.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/ui_kit/controls/PrebuiltColors.h"
#include "Tavrine/ui_kit/controls/StyledTextInput.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/strings/Strings.h"

namespace tavrine {

EntityColorSelectionCell::EntityColorSelectionCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(scaledPoints(8));
  leftInputGroupBackground = new TavrineView(this);
  leftInputGroupBackground->setCornerRadius(6);
  leftInputGroupBackground->setBackgroundColor(QApplication::palette().color(QPalette::Base));
  leftInputGroupBackground->applyStyle();
  auto* field = new QHBoxLayout(leftInputGroupBackground);
  field->setContentsMargins(scaledPoints(10), 2, scaledPoints(6), 2);
  entityIcon = new ImageView(leftInputGroupBackground, scaledPoints(20));
  staticHashLabel = new TavrineLabel(QStringLiteral("#"), leftInputGroupBackground);
  hexColorTextField = new QLineEdit(leftInputGroupBackground);
  hexColorTextField->setFrame(false);
  hexColorTextField->setMaxLength(8);
  // Named in words: the "#" beside the field would otherwise be all a reader hears.
  hexColorTextField->setAccessibleName(QString::fromStdString(platform::strings::localized("color_field")));
  field->addWidget(entityIcon);
  field->addWidget(staticHashLabel);
  field->addWidget(hexColorTextField, 1);
  rightInputGroupBackground = new TavrineView(this);
  rightInputGroupBackground->setCornerRadius(6);
  rightInputGroupBackground->setFixedWidth(scaledPoints(45));
  // A button before it is named: a screen reader asked about it meanwhile would keep hearing a plain view.
  addTapGesture(rightInputGroupBackground, this, "didTapSwatch");
  rightInputGroupBackground->setToolTip(QString::fromStdString(platform::strings::localized("copy_color")));
  rightInputGroupBackground->setAccessibleName(rightInputGroupBackground->toolTip());
  auto* swatch = new QHBoxLayout(rightInputGroupBackground);
  swatch->setContentsMargins(0, 0, 0, 0);
  swatchNoColourMark = new ImageView(rightInputGroupBackground, scaledPoints(20));
  swatchNoColourMark->setImageName(std::string(kMissingColor));
  // Hidden until showColour decides whether there is a colour to show.
  swatchNoColourMark->hide();
  swatch->addWidget(swatchNoColourMark, 0, Qt::AlignCenter);
  line->addWidget(leftInputGroupBackground, 1);
  line->addWidget(rightInputGroupBackground);
  // The row is heard by what it holds, not by the "#" it shows.
  setAccessibleName(hexColorTextField->accessibleName());
  // textEdited fires for the user's typing only, not for setText, so filling the field in
  // configure does not come back here as an edit.
  connect(hexColorTextField, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The form does not configure the row again while it is typed in: the row
    // shows the typed colour itself.
    const auto typed = rgbaColorWithHexOrNil(text.toStdString());
    // Text that is not a colour yet gives an empty value, which clears the swatch and the palette
    // choice instead of leaving the previous colour standing.
    const auto colour = typed ? std::optional<QColor>(qColorOf(*typed)) : std::nullopt;
    showColour(colour);
    if (PaletteChoice* choice = PaletteChoice::of(this)) choice->choose(colour);
    // The raw text is passed on even when it does not parse, so the form learns of an unfinished
    // code too.
    if (auto d = delegate.lock()) d->hexTextDidChange(text.toStdString());
  });
  drawsSelection = false;
}

void EntityColorSelectionCell::configure(const EntityColorSelectionViewModel& model,
                                         std::weak_ptr<EntityColorReceiver> newDelegate) {
  // Setting a line edit's text moves the cursor to the end and drops its undo history, so a text
  // that is already there is left alone.
  if (hexColorTextField->text().toStdString() != model.hexString)
    hexColorTextField->setText(QString::fromStdString(model.hexString));
  hexColorTextField->setPlaceholderText(QString::fromStdString(model.textFieldPlaceholder));
  hexColorTextField->setReadOnly(model.userInteractionStatus != UserInteractionStatus::interactionEnabled);
  // Must be stored before showColour runs, which takes the icon's image name from it.
  viewModel = model;
  // The border is set ahead of showColour, which ends its work on this view with applyStyle.
  rightInputGroupBackground->setBorderColor(QApplication::palette().color(QPalette::Mid));
  rightInputGroupBackground->setBorderWidth(1);
  const auto colour = model.entityColor ? std::optional<QColor>(qColorOf(*model.entityColor)) : std::nullopt;
  showColour(colour);
  if (PaletteChoice* choice = PaletteChoice::of(this)) choice->choose(colour);
  delegate = std::move(newDelegate);
}

// Keeps icon, swatch and mark in step. With a colour, the model's image is tinted and the swatch
// filled; without one, both turn transparent, the icon takes the missing-colour image and the mark
// appears on the swatch.
void EntityColorSelectionCell::showColour(const std::optional<QColor>& colour) {
  if (colour)
    entityIcon->setImageName(viewModel ? std::optional<std::string>(viewModel->entityTemplateImage) : std::nullopt);
  else
    entityIcon->setImageName(std::string(kMissingColor));
  entityIcon->setTintColor(colour.value_or(Qt::transparent));
  rightInputGroupBackground->setBackgroundColor(colour.value_or(Qt::transparent));
  rightInputGroupBackground->applyStyle();
  swatchNoColourMark->setVisible(!colour);
}

void EntityColorSelectionCell::prepareForReuse() {
  // The typed text is kept when the row is back in its place and cleared otherwise, so it does not
  // show up under another model.
  if (!backInItsPlace()) hexColorTextField->clear();
  entityIcon->clearImage();
  // Without a model a tap on the swatch does nothing until the row is configured again.
  viewModel.reset();
}

// Reached through the name given as a string to addTapGesture in the constructor, so a rename has
// to change both places.
void EntityColorSelectionCell::didTapSwatch() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->copyHexText(viewModel->hexString);
}

}  // namespace tavrine
