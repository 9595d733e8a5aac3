/*
 * Puts a platform's name and icon on a card, then passes the record, state and delegate on to the
 * base card.
 */
#include "Tavrine/settings/screens/PlatformCell.h"

#include <QImage>

#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

PlatformCell::PlatformCell(QWidget* parent) : EntityCard(EntityType::platform, parent) {}

void PlatformCell::configure(const PlatformViewModel& platform, const UiState& state,
                             std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  cardTitle->setText(QString::fromStdString(platform.name));
  QImage icon;
  // A chosen image wins outright: the icon file isn't tried even if that image converts to a null
  // one.
  if (platform.temporaryIconReference) {
    icon = qImageOf(*platform.temporaryIconReference);
  } else if (platform.iconFullLocalUrl) {
    icon.load(QString::fromStdString(*platform.iconFullLocalUrl));
  }
  // Clearing the view keeps a reused card from showing the previous platform's icon.
  if (icon.isNull())
    cardImage->clearImage();
  else
    cardImage->setImage(icon);
  configureCard(platform::ui::AnyHashable(platform), state, std::move(newDelegate));
  viewModel = platform;
}

}  // namespace tavrine
