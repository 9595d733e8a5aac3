/*
 * Draws the kit's basic marks in code, at the asked size and in the current palette's colours, and
 * hands other names to the image assets. Each branch compares the name, paints on a fresh
 * transparent canvas and returns it. Sizes are fractions of the side, so a mark keeps its
 * proportions when scaled. A second function names the images that must keep their own colours;
 * the image view asks it before it tints or edges one.
 */
#include "Tavrine/ui_kit/controls/KitImages.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

QPixmap kitImage(const std::string& name, int size) {
  const QPalette palette = QApplication::palette();
  const QColor accent = palette.color(QPalette::Highlight);
  const QColor frame = markLineColor(palette);
  auto canvas = [size] {
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents, so it is cleared before anything is painted on it.
    pm.fill(Qt::transparent);
    return pm;
  };
  // Stroke width: a size of 24 gives 2, while 6 would give 0.5 and is raised to 1 so that the line
  // stays visible.
  const double line = std::max(1.0, size / 12.0);
  // Set in by one stroke width on each side. At 24 the box runs from 2 to 22, and a stroke of 2
  // centred on its edge reaches 1 to 23, inside the canvas.
  const QRectF box(line, line, size - 2 * line, size - 2 * line);
  if (name == "icon_radio_button_selected" || name == "icon_radio_button_not_selected") {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = name == "icon_radio_button_selected";
    p.setPen(QPen(on ? accent : frame, line));
    p.drawEllipse(box);
    if (on) {
      p.setPen(Qt::NoPen);
      p.setBrush(accent);
      // The dot is the ring's box shrunk by 22 % of the size on each side: at 24, from 20 down to
      // 9.44 across.
      p.drawEllipse(box.adjusted(size * 0.22, size * 0.22, -size * 0.22, -size * 0.22));
    }
    return pm;
  }
  // A card: a rounded frame with its magnetic stripe.
  if (name == "icon_generic_credit_card") {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(line, size * 0.2, size - 2 * line, size * 0.6);
    p.setPen(QPen(frame, line));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card, size * 0.08, size * 0.08);
    // At 24 the card is 14.4 high from 4.8 down, which puts the stripe at about 7.97 with a height
    // of 2.59.
    p.fillRect(QRectF(card.left(), card.top() + card.height() * 0.22, card.width(), card.height() * 0.18), frame);
    return pm;
  }
  const bool square = name == "icon_selected_square" || name == "icon_not_selected_square";
  // The selection mark of cards: a circle, filled with a tick when on.
  const bool circle = name == "icon_selected_circle" || name == "icon_not_selected_circle";
  if (square || circle) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Both the on and the off name reach this branch; this decides the frame's colour, the fill
    // and whether a tick follows.
    const bool on = name == "icon_selected_square" || name == "icon_selected_circle";
    p.setPen(QPen(on ? accent : frame, line));
    p.setBrush(on ? accent : Qt::transparent);
    if (circle)
      p.drawEllipse(box);
    else
      p.drawRoundedRect(box, size * 0.15, size * 0.15);
    if (on) {
      QPainterPath tick;
      tick.moveTo(size * 0.27, size * 0.52);
      tick.lineTo(size * 0.43, size * 0.68);
      tick.lineTo(size * 0.74, size * 0.34);
      // The fill is the palette's Highlight, so the tick takes HighlightedText, the colour the
      // palette pairs with it.
      p.setPen(QPen(palette.color(QPalette::HighlightedText), line * 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    }
    return pm;
  }
  if (name == "icon_undefined_icon" || name == "icon_unrecognized_image") {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(frame, line, Qt::DashLine));
    p.drawRoundedRect(box, size * 0.18, size * 0.18);
    p.setPen(frame);
    QFont f = p.font();
    // Half the size, but at least 6 pixels, so that the question mark does not shrink to nothing
    // in tiny icons.
    f.setPixelSize(std::max(6, size / 2));
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, "?");
    return pm;
  }
  // No colour: an empty circle in the palette's frame colour, struck through in the error colour.
  if (name == kMissingColor) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(frame, line));
    p.setBrush(palette.color(QPalette::Base));
    p.drawEllipse(box);
    // On a circle that fills the canvas, the 45 degree point lies size / 2 - size / 2 / sqrt(2)
    // from each side; adding the stroke width pulls the ends inside the drawn circle. At 24 that
    // is 12 - 8.49 + 2, about 5.51.
    const double inset = size * 0.5 - size * 0.5 / std::sqrt(2.0) + line;
    p.setPen(QPen(QColor::fromRgb(platform::ui::namedColorOr("color_error", 0xd70015)), line * 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size - inset, inset), QPointF(inset, size - inset));
    return pm;
  }
  if (name == "icon_app_logo") {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(box, size * 0.22, size * 0.22);
    p.setPen(palette.color(QPalette::HighlightedText));
    QFont f = p.font();
    f.setBold(true);
    // Integer arithmetic that multiplies first: 24 * 3 / 5 is 14. Written as 3 / 5 * size it would
    // be 0.
    f.setPixelSize(std::max(6, size * 3 / 5));
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, "T");
    return pm;
  }
  return assetImage(name, size);
}

// The red dots mean "look here": a tint would make them one more grey mark.
bool kitImageHasItsOwnColours(const std::string& name) {
  // Exact names are compared, so another image with colours of its own has to be added here or a
  // tint will paint over them.
  return name == kMissingColor || name == "icon_red_circle" || name == "icon_page_discuss_red_dot";
}

}  // namespace tavrine
