#include "Tavrine/ui_kit/forms/ActionSheet.h"

#include <QIcon>
#include <QPushButton>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

using platform::ui::AlertAction;
using platform::ui::AlertController;

AlertPtr presentActionSheet(platform::ui::ViewController& screen, const std::vector<ActionSheetPayload>& payloads,
                            ActionSheetHandler handler) {
  auto sheet = std::make_shared<AlertController>(std::nullopt, std::nullopt, AlertController::Style::actionSheet);
  for (const auto& payload : payloads) {
    sheet->addAction({payload.title, AlertAction::Style::defaultStyle, [payloads, handler](const AlertAction& chosen) {
                        if (chosen.title.empty() || !handler) return;
                        if (const auto* match = payloadForTitle(payloads, chosen.title))
                          handler(match->title, match->image);
                      }});
  }
  sheet->addAction({platform::strings::localized("common_cancel"), AlertAction::Style::cancel, {}});
  sheet->tintColor = platform::ui::namedColorOr("color_primary_blue", platform::ui::kSystemBlue);
  const int width = scaledPoints(20);
  for (const auto& payload : payloads) {
    if (!payload.image) continue;
    QPixmap image = assetImage(*payload.image, width);
    if (image.isNull() || image.width() <= 0) continue;
    image = image.scaledToWidth(width, Qt::SmoothTransformation);
    if (auto* button = sheet->buttonFor(payload.title); button && button->icon().isNull()) {
      button->setIcon(QIcon(image));
      button->setIconSize(image.size());
    }
  }
  screen.present(sheet, true);
  return sheet;
}

}  // namespace tavrine
