/*
 * Converts colours between RgbaColor's fractional channels and QColor, and builds the palette
 * items, in which a preset's raw value serves both as the card's hex code and as the source of its
 * colour.
 */
#include "Tavrine/translations/settings/ColorSelectionModels.h"

#include "Tavrine/shared/HexColor.h"
#include "Tavrine/ui_kit/controls/PrebuiltColors.h"
#include "Tavrine/ui_kit/rows/EntityRowModels.h"

namespace tavrine {

QColor qColorOf(const RgbaColor& c) { return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha); }

RgbaColor rgbaColorOf(const QColor& c) { return RgbaColor{c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

std::vector<platform::ui::AnyHashable> paletteItems(UserInteractionStatus status) {
  std::vector<platform::ui::AnyHashable> cards;
  for (PrebuiltColors color : allPrebuiltColors()) {
    const std::string code(rawValue(color));
    cards.emplace_back(ColorCardViewModel{code, qColorOf(rgbaColorWithHex(code)), status});
  }
  return cards;
}

}  // namespace tavrine
