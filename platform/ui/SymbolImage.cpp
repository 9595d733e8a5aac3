/*
 * Draws named symbols from a table that maps each name to a small painting function. renderSymbol
 * looks the name up, prepares a transparent image and a painter with a tinted round pen, scaled so
 * that the drawing box fills the image, and runs the function; symbolIcon does this at several
 * sizes. The name queries read the same table, so a new symbol needs only an entry there. A
 * drawing may leave the brush, pen or composition mode changed, since the painter serves one
 * image.
 */
#include "platform/ui/SymbolImage.h"

#include <array>

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <functional>
#include <map>

namespace platform::ui {

namespace {
// Each drawing works in a 24 x 24 box with the pen already set.
using Drawing = std::function<void(QPainter&)>;

// The brush is cleared again afterwards, so shapes a drawing adds next are outlines unless it sets
// a brush itself.
void circle(QPainter& p, bool filled) {
  if (filled) p.setBrush(p.pen().color());
  p.drawEllipse(QRectF(3, 3, 18, 18));
  p.setBrush(Qt::NoBrush);
}

// Built on the first call and kept for the life of the program. The map keeps its names sorted,
// which also fixes the order symbolNames returns.
const std::map<std::string, Drawing>& table() {
  static const std::map<std::string, Drawing> t = {
      {"chevron.left", [](QPainter& p) { p.drawPolyline(QPolygonF({{15, 4}, {7, 12}, {15, 20}})); }},
      {"chevron.right", [](QPainter& p) { p.drawPolyline(QPolygonF({{9, 4}, {17, 12}, {9, 20}})); }},
      {"chevron.down", [](QPainter& p) { p.drawPolyline(QPolygonF({{4, 9}, {12, 17}, {20, 9}})); }},
      {"plus", [](QPainter& p) { p.drawLine(12, 4, 12, 20); p.drawLine(4, 12, 20, 12); }},
      {"minus", [](QPainter& p) { p.drawLine(4, 12, 20, 12); }},
      {"xmark", [](QPainter& p) { p.drawLine(6, 6, 18, 18); p.drawLine(18, 6, 6, 18); }},
      {"checkmark", [](QPainter& p) { p.drawPolyline(QPolygonF({{4, 13}, {10, 19}, {20, 6}})); }},
      // The marks of the filled discs are cut out of them: a white mark vanished on the white disc
      // of a dark palette.
      {"checkmark.circle.fill",
       [](QPainter& p) {
         circle(p, true);
         // Clear makes the pixels under the next strokes transparent, so it must come after the
         // disc is painted.
         p.setCompositionMode(QPainter::CompositionMode_Clear);
         // In Clear mode the pen's colour has no effect; its width and round ends shape the cut.
         p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawPolyline(QPolygonF({{8, 12.5}, {11, 15.5}, {16.5, 9}}));
       }},
      {"xmark.circle.fill",
       [](QPainter& p) {
         circle(p, true);
         p.setCompositionMode(QPainter::CompositionMode_Clear);
         p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(9, 9, 15, 15);
         p.drawLine(15, 9, 9, 15);
       }},
      {"questionmark",
       [](QPainter& p) {
         QPainterPath path;
         path.moveTo(7, 8);
         // The first curve is the hook's arch: from (7, 8) to (17, 8) with both control points at
         // y = 2, it peaks at y = 3.5. The second bends back to the middle and ends at (12, 16).
         path.cubicTo(7, 2, 17, 2, 17, 8);
         path.cubicTo(17, 12, 12, 11, 12, 16);
         p.drawPath(path);
         // A point drawn with a round-capped pen is a dot as wide as the pen, here 2 units.
         p.drawPoint(QPointF(12, 20.5));
       }},
      {"info.circle",
       [](QPainter& p) {
         circle(p, false);
         p.drawLine(12, 11, 12, 17);
         p.drawPoint(QPointF(12, 7.5));
       }},
      {"exclamationmark.triangle",
       [](QPainter& p) {
         p.drawPolygon(QPolygonF({{12, 3}, {22, 20}, {2, 20}}));
         p.drawLine(12, 9, 12, 14);
         p.drawPoint(QPointF(12, 17));
       }},
      {"magnifyingglass", [](QPainter& p) { p.drawEllipse(QRectF(4, 4, 11, 11)); p.drawLine(13, 13, 20, 20); }},
      {"plus.magnifyingglass",
       [](QPainter& p) {
         p.drawEllipse(QRectF(4, 4, 11, 11));
         // The handle starts just inside the rim: (13, 13) is about 4.95 from the lens's centre
         // (9.5, 9.5), whose radius is 5.5, so no gap shows at the joint.
         p.drawLine(13, 13, 20, 20);
         p.drawLine(QPointF(7, 9.5), QPointF(12, 9.5));
         p.drawLine(QPointF(9.5, 7), QPointF(9.5, 12));
       }},
      {"minus.magnifyingglass",
       [](QPainter& p) {
         p.drawEllipse(QRectF(4, 4, 11, 11));
         p.drawLine(13, 13, 20, 20);
         p.drawLine(QPointF(7, 9.5), QPointF(12, 9.5));
       }},
      {"sidebar.left",
       [](QPainter& p) {
         p.drawRoundedRect(QRectF(2, 4, 20, 16), 3, 3);
         p.drawLine(9, 4, 9, 20);
       }},
      {"sidebar.right",
       [](QPainter& p) {
         p.drawRoundedRect(QRectF(2, 4, 20, 16), 3, 3);
         p.drawLine(15, 4, 15, 20);
       }},
      {"arrow.triangle.2.circlepath",
       [](QPainter& p) {
         // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The
         // arcs run from 30 to 180 and from 210 to 360 degrees, leaving two gaps of 30 degrees;
         // the arrowheads' tips sit by the starts at 30 and 210.
         p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
         p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
         p.drawPolyline(QPolygonF({{16, 4}, {19.5, 8}, {15, 9}}));
         p.drawPolyline(QPolygonF({{8, 20}, {4.5, 16}, {9, 15}}));
       }},
      {"doc.on.clipboard",
       [](QPainter& p) {
         p.drawRoundedRect(QRectF(5, 4, 14, 17), 2, 2);
         p.drawRect(QRectF(9, 2.5, 6, 3));
         p.drawLine(8, 11, 16, 11);
         p.drawLine(8, 15, 14, 15);
       }},
      {"trash",
       [](QPainter& p) {
         p.drawLine(4, 6, 20, 6);
         p.drawPolyline(QPolygonF({{6, 6}, {7, 21}, {17, 21}, {18, 6}}));
         p.drawLine(9, 3, 15, 3);
       }},
      {"ellipsis",
       [](QPainter& p) {
         p.setBrush(p.pen().color());
         // The pen adds 1 unit around the radius of 1.5, so a dot is 5 units wide; with centres 7
         // apart, 2 units stay clear between dots.
         for (int x : {5, 12, 19}) p.drawEllipse(QPointF(x, 12), 1.5, 1.5);
       }},
      {"photo",
       [](QPainter& p) {
         p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
         p.drawPolyline(QPolygonF({{3, 17}, {9, 11}, {14, 16}, {17, 13}, {21, 17}}));
         p.drawEllipse(QPointF(16, 9), 1.5, 1.5);
       }},
      {"square.and.arrow.down",
       [](QPainter& p) {
         // The tray's outline stays open between x = 8 and x = 16 to let the arrow through at x =
         // 12.
         p.drawPolyline(QPolygonF({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}}));
         p.drawLine(12, 3, 12, 16);
         p.drawPolyline(QPolygonF({{8, 12}, {12, 16}, {16, 12}}));
       }},
      {"square.and.arrow.up",
       [](QPainter& p) {
         p.drawPolyline(QPolygonF({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}}));
         p.drawLine(12, 3, 12, 15);
         p.drawPolyline(QPolygonF({{8, 7}, {12, 3}, {16, 7}}));
       }},
      {"pencil", [](QPainter& p) { p.drawPolygon(QPolygonF({{4, 20}, {5, 15}, {16, 4}, {20, 8}, {9, 19}})); }},
      {"square.and.pencil",
       [](QPainter& p) {
         p.drawPolyline(QPolygonF({{13, 4}, {4, 4}, {4, 20}, {20, 20}, {20, 11}}));
         p.drawPolygon(QPolygonF({{10, 15}, {10.5, 12}, {18.5, 4}, {21, 6.5}, {13, 14.5}}));
       }},
      {"paperclip",
       [](QPainter& p) {
         // The bends are short straight segments rather than curves; the pen's round joins soften
         // the corners.
         p.drawPolyline(QPolygonF({{16, 7}, {16, 17}, {15, 19.5}, {12, 21}, {9, 19.5}, {8, 17}, {8, 5}, {9, 3.2},
                                   {11, 2.5}, {13, 3.2}, {14, 5}, {14, 16}, {12, 17.5}, {10, 16}, {10, 7}}));
       }},
      {"tag",
       [](QPainter& p) {
         p.drawPolygon(QPolygonF({{3, 4}, {12, 4}, {21, 13}, {13, 21}, {3, 11}}));
         p.drawEllipse(QPointF(8, 9), 1.5, 1.5);
       }},
      {"slider.horizontal.3",
       [](QPainter& p) {
         for (int y : {6, 12, 18}) p.drawLine(3, y, 21, y);
         // Lines take no brush, so this fills only the three knobs, hiding the track beneath them.
         p.setBrush(p.pen().color());
         p.drawEllipse(QPointF(8, 6), 2, 2);
         p.drawEllipse(QPointF(16, 12), 2, 2);
         p.drawEllipse(QPointF(10, 18), 2, 2);
       }},
      {"line.3.horizontal.decrease.circle",
       [](QPainter& p) {
         p.drawEllipse(QRectF(2, 2, 20, 20));
         p.drawLine(7, 9, 17, 9);
         p.drawLine(QPointF(9, 12.5), QPointF(15, 12.5));
         p.drawLine(11, 16, 13, 16);
       }},
      {"line.3.horizontal.decrease.circle.fill",
       [](QPainter& p) {
         p.setBrush(p.pen().color());
         p.drawEllipse(QRectF(2, 2, 20, 20));
         // The lines are cut out of the disc.
         p.setCompositionMode(QPainter::CompositionMode_Clear);
         // The lines match those of the outlined symbol, so switching between the two changes only
         // the disc.
         p.drawLine(7, 9, 17, 9);
         p.drawLine(QPointF(9, 12.5), QPointF(15, 12.5));
         p.drawLine(11, 16, 13, 16);
       }},
      {"arrow.up.arrow.down.circle",
       [](QPainter& p) {
         p.drawEllipse(QRectF(2, 2, 20, 20));
         p.drawLine(9, 7, 9, 17);
         p.drawPolyline(QPolygonF({{6.5, 9.5}, {9, 7}, {11.5, 9.5}}));
         p.drawLine(15, 7, 15, 17);
         p.drawPolyline(QPolygonF({{12.5, 14.5}, {15, 17}, {17.5, 14.5}}));
       }},
      {"scope",
       [](QPainter& p) {
         p.drawEllipse(QRectF(4, 4, 16, 16));
         // Each array is one tick as x1, y1, x2, y2. A tick crosses the ring, whose edge is at 4
         // and 20, and its round cap just reaches the edge of the box: y = 1 less half the pen's
         // width of 2 is 0.
         for (auto [x1, y1, x2, y2] : {std::array{12, 1, 12, 6}, std::array{12, 18, 12, 23}, std::array{1, 12, 6, 12},
                                      std::array{18, 12, 23, 12}})
           p.drawLine(x1, y1, x2, y2);
         p.setBrush(p.pen().color());
         p.drawEllipse(QPointF(12, 12), 1.5, 1.5);
       }},
      {"bubble.left",
       [](QPainter& p) {
         p.drawRoundedRect(QRectF(3, 4, 18, 13), 4, 4);
         p.drawPolyline(QPolygonF({{7, 17}, {6, 21}, {11, 17}}));
       }},
  };
  return t;
}
}  // namespace

bool hasSymbol(const std::string& name) { return table().count(name) != 0; }

std::vector<std::string> symbolNames() {
  std::vector<std::string> names;
  for (const auto& [name, _] : table()) names.push_back(name);
  return names;
}

QImage renderSymbol(const std::string& name, int size, QColor tint) {
  auto it = table().find(name);
  if (it == table().end()) return {};
  // The palette is read at drawing time, so images and icons already made keep their colour when
  // the palette changes later.
  if (!tint.isValid()) tint = QApplication::palette().color(QPalette::WindowText);
  // The alpha channel is what lets the cut-out marks show the background. A new QImage's pixels
  // are uninitialised, hence the fill before painting.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen scales along with the shapes: at 48 pixels the factor is 2 and a stroke is 4 pixels
  // wide, at 16 pixels about 1.3.
  p.scale(size / 24.0, size / 24.0);
  p.setPen(QPen(tint, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  it->second(p);
  return image;
}

QIcon symbolIcon(const std::string& name, QColor tint) {
  // Without this an unknown name would have null images added to the icon four times over.
  if (!hasSymbol(name)) return {};
  QIcon icon;
  // Each size is drawn afresh from the shapes, so strokes are antialiased for that size instead of
  // being resampled from one bitmap.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(QPixmap::fromImage(renderSymbol(name, size, tint)));
  return icon;
}

}  // namespace platform::ui
