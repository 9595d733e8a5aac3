/*
 * Turns a colour name into a colour in three steps: the transparent name, then the asset
 * catalogue, then a chain of fallbacks for names the catalogue does not hold. The application
 * palette is read again on each call, so a caller that keeps a colour has to ask again after the
 * palette changes.
 */
#include "Tavrine/ui_kit/controls/KitColors.h"

#include <QApplication>
#include <QPalette>

#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

namespace {
QPalette palette() { return QApplication::palette(); }
}  // namespace

QColor systemBackgroundColor() { return palette().color(QPalette::Base); }
QColor systemGrayColor() { return QColor(142, 142, 147); }
QColor systemDarkGrayColor() { return QColor::fromRgb(platform::ui::kSystemDarkGray); }
QColor systemLabelColor() { return palette().color(QPalette::WindowText); }
QColor systemBlueColor() { return QColor::fromRgb(platform::ui::kSystemBlue); }

QColor kitColor(const QString& name) {
  if (name == "color_transparent") return Qt::transparent;  // the catalogue holds no alpha
  if (auto rgb = platform::ui::namedColor(name.toStdString())) {
    // The catalogue's pale blue is a tint for light rows.
    const QColor fixed = QColor::fromRgb(*rgb);
    // Pale blue is the one catalogue colour adapted to the current palette; the others are
    // returned exactly as registered.
    return name == "color_pale_blue" ? tintForPalette(fixed) : fixed;
  }
  const QPalette p = palette();
  if (name == "color_primary_blue" || name == "color_accent" || name == "color_primary_blue_bar_button" ||
      name == "color_bar_button_mac" || name == "color_loading_activity")
    return systemBlueColor();
  // Fallbacks with fixed numbers, such as this red, look the same on light and dark palettes;
  // those taken from a palette role change with it.
  if (name == "color_error" || name == "color_milestone_red") return QColor(255, 59, 48);
  if (name == "color_success" || name == "color_milestone_green") return QColor(52, 199, 89);
  if (name == "color_secondary_blue" || name == "color_pale_blue") return QColor(90, 200, 250);
  if (name == "color_card_background" || name == "color_mac_background") return p.color(QPalette::Base);
  if (name == "color_cell_seperator" || name == "color_label_border") return p.color(QPalette::Mid);
  if (name == "color_dark_gray_text" || name == "color_footnote_text") return p.color(QPalette::PlaceholderText);
  if (name == "color_disabled_background") return p.color(QPalette::Disabled, QPalette::Button);
  if (name == "color_disabled_text") return p.color(QPalette::Disabled, QPalette::WindowText);
  if (name == "color_highlighted_cell") return p.color(QPalette::AlternateBase);
  if (name == "color_shadow") return systemDarkGrayColor();
  if (name == "color_placeholder_purple") return QColor(175, 82, 222);
  if (name == "color_term_highlight") return QColor(255, 204, 0);
  // An unknown or misspelt name ends here and gets the button colour, so the caller receives a
  // usable colour and no sign that the name was not found.
  return p.color(QPalette::Button);
}

}  // namespace tavrine
