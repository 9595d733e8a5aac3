/*
 * Shows a feature's name, availability and country flags on a card. The constructor makes the flag
 * views and the count label once, all hidden, in one row on the card background. Calling configure
 * fills and shows as many as the record needs but hides none itself, so prepareForReuse has to run
 * before the card takes another record.
 */
#include "Tavrine/settings/screens/FeatureCell.h"

#include <QHBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/pickers/CountryRows.h"
#include "platform/strings/Strings.h"

namespace tavrine {

FeatureCell::FeatureCell(QWidget* parent) : EntityCard(EntityType::feature, parent) {
  cardImage->hide();
  for (auto& flag : countryFlags) {
    flag = new ImageView(cardBackground, scaledPoints(20));
    flag->hide();
    extraRow->addWidget(flag);
  }
  plusXMoreLabel = new TavrineLabel(cardBackground);
  plusXMoreLabel->hide();
  extraRow->addWidget(plusXMoreLabel);
  extraRow->addStretch(1);
}

void FeatureCell::configure(const FeatureViewModel& feature, const UiState& state,
                            std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  cardTitle->setText(QString::fromStdString(feature.name));
  cardSubtitle->setText(QString::fromStdString(feature.availabilityText()));
  cardSubtitle->show();
  // Both bounds matter: with two countries the other three flags stay hidden, and with seven the
  // loop stops after the fifth flag.
  for (std::size_t i = 0; i < feature.availableIn.size() && i < countryFlags.size(); ++i) {
    const auto& country = feature.availableIn[i];
    if (country.alpha3Code == "_WW") {
      countryFlags[i]->setImageName("icon_worldwide");
    } else {
      const QImage flag = countryFlagImage(country.alpha2Code);
      if (flag.isNull())
        countryFlags[i]->setImageName("icon_missing_country_circle");
      else
        countryFlags[i]->setImage(flag);
    }
    countryFlags[i]->show();
  }
  // Seven countries give 7 - 5 = 2 for the label. Testing the sizes first keeps the unsigned
  // subtraction from wrapping round when there are fewer countries than flags.
  if (feature.availableIn.size() > countryFlags.size()) {
    const auto more = static_cast<long long>(feature.availableIn.size() - countryFlags.size());
    plusXMoreLabel->setText(
        QString::fromStdString(platform::strings::localizedFormat("plus_n_more", {std::to_string(more)})));
    plusXMoreLabel->show();
  }
  configureCard(platform::ui::AnyHashable(feature), state, std::move(newDelegate));
  viewModel = feature;
}

void FeatureCell::prepareForReuse() {
  EntityCard::prepareForReuse();
  for (auto& flag : countryFlags) {
    flag->clearImage();
    flag->hide();
  }
  plusXMoreLabel->clear();
  plusXMoreLabel->hide();
}

}  // namespace tavrine
