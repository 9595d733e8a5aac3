/*
 * Draws the kit's named images at run time, as square pixmaps on a transparent ground. assetImage
 * is the entry: it tries one family of marks after another, then the symbol set, and ends with a
 * plain tray, so an unknown name still gives a picture. Filled marks and tiles place their points
 * as fractions of the size, while line drawings work in a 24 by 24 box that lineMark scales to the
 * size. Named colours are looked up while drawing, with fallbacks equal to the values
 * registerUiKitColors sets. Fonts, palette and pixmaps need a running QApplication.
 */
#include "Tavrine/ui_kit/ImageAssets.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "platform/ui/ColorAssets.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {
// Asset names drawn with a symbol of the shipped set.
const std::map<std::string, std::string>& assetSymbols() {
  // Built once, on the first call. assetImage asks this table after all the others, so a name also
  // listed in one of them would not be drawn from here. Several names may share a symbol, as
  // icon_add_another and icon_create_new share the plus.
  static const std::map<std::string, std::string> m = {
      {"icon_add_another", "plus"},
      {"icon_create_new", "plus"},
      {"icon_invite_member", "plus"},
      {"icon_export", "square.and.arrow.up"},
      {"icon_one_time_filter", "line.3.horizontal.decrease.circle"},
      {"icon_active_one_time_filter", "line.3.horizontal.decrease.circle.fill"},
      {"icon_warning", "exclamationmark.triangle"},
      {"icon_drag_and_drop_accept", "checkmark.circle.fill"},
      {"icon_task_complete", "checkmark.circle.fill"},
      {"icon_engine_error", "xmark.circle.fill"},
      {"icon_selection", "info.circle"},
      {"icon_translation_task", "pencil"},
      {"icon_project_action_tasks", "checkmark"},
      {"icon_project_action_translations", "pencil"},
      {"icon_project_action_tags", "tag"},
      {"icon_project_action_platforms", "sidebar.left"},
      {"icon_project_action_features", "slider.horizontal.3"},
      {"icon_project_action_milestones", "checkmark.circle.fill"},
      {"icon_project_action_statuses", "info.circle"},
      {"icon_project_action_filters", "magnifyingglass"},
      {"icon_project_action_terms", "bubble.left"},
      {"icon_project_action_project_settings", "ellipsis"},
      {"icon_project_action_invite_member", "plus"},
      {"icon_project_action_import", "square.and.arrow.down"},
      {"icon_project_action_export", "square.and.arrow.up"},
      {"icon_project_action_orders", "doc.on.clipboard"},
      {"icon_project_action_api_keys", "sidebar.right"},
      {"icon_project_action_integrations", "chevron.right"},
      {"icon_batch_translate", "arrow.triangle.2.circlepath"},
      {"icon_playground", "questionmark"},
      {"icon_action_github", "arrow.triangle.2.circlepath"},
      {"icon_page_basics", "pencil"},
      {"icon_page_tags", "tag"},
      {"icon_page_advanced", "slider.horizontal.3"},
      {"icon_page_screenshots", "photo"},
      {"icon_page_discuss", "bubble.left"},
      {"icon_github", "arrow.triangle.2.circlepath"},
      {"icon_action_gitlab", "arrow.triangle.2.circlepath"},
      {"icon_cell_checked", "checkmark.circle.fill"},
      {"icon_rejected", "xmark.circle.fill"},
      {"icon_info", "info.circle"},
  };
  return m;
}

// The marks of statuses and tags: solid shapes, as their views tint them with the
// record's colour (only the shape's coverage counts).
bool isRecordMark(const std::string& name) { return name == "template_icon_status" || name == "template_icon_tag"; }

QPixmap recordMark(const std::string& name, int size, const QColor& tint) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  // Points are fractions of the size, so the shape keeps its proportions: at size 100 the disc is
  // 72 across with a margin of 14 on each side.
  const double s = size;
  if (name == "template_icon_status") {
    // A disc.
    p.drawEllipse(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72));
    return pm;
  }
  // A tag, its point down to the right and its hole cut out.
  QPainterPath tag;
  tag.moveTo(s * 0.10, s * 0.18);
  // The control point is the square corner itself, which rounds off the tag's upper left between
  // (0.10, 0.18) and (0.18, 0.10). The other corners stay sharp.
  tag.quadTo(s * 0.10, s * 0.10, s * 0.18, s * 0.10);
  tag.lineTo(s * 0.50, s * 0.10);
  tag.lineTo(s * 0.90, s * 0.50);
  tag.lineTo(s * 0.50, s * 0.90);
  tag.lineTo(s * 0.10, s * 0.50);
  tag.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(QPointF(s * 0.30, s * 0.30), s * 0.08, s * 0.08);
  // Subtracting the hole leaves it transparent. A hole painted in another colour would still count
  // as coverage and vanish once a view tints the shape.
  p.drawPath(tag.subtracted(hole));
  return pm;
}
// Files by their format: a page with the format's short name on a band, so a row of
// formats tells them apart at a glance.
const std::map<std::string, std::string>& fileMarks() {
  // Labels need not be unique: icon_file_xliff and icon_file_unity both read XLF. A label may be
  // of any length, as fileMark shrinks the font to fit, but a longer one becomes harder to read at
  // small sizes.
  static const std::map<std::string, std::string> m = {
      {"icon_file_apple", "STR"},     {"icon_file_flat", "JSON"},   {"icon_file_csv", "CSV"},
      {"icon_file_excel", "XLSX"},    {"icon_file_android", "XML"}, {"icon_file_xliff", "XLF"},
      {"icon_file_unity", "XLF"},     {"icon_file_visual_studio", "RESX"}, {"icon_file_object", "PO"},
      {"icon_file_unreal", "UE"},     {"icon_file_unknown", "?"},   {"icon_file_text", "TXT"},
      {"icon_file_pdf", "PDF"},       {"icon_file_xml", "XML"},     {"icon_file_word", "DOC"},
      {"icon_file_ppt", "PPT"},       {"icon_file_pages", "PAGES"}, {"icon_file_numbers", "NUM"},
      {"icon_file_keynote", "KEY"},   {"icon_file_font", "FONT"},   {"icon_file_audio", "AUDIO"},
      {"icon_file_video", "VIDEO"},   {"icon_file_image", "IMG"},   {"icon_zip_file", "ZIP"},
  };
  return m;
}

// A new QPixmap has undefined content, so without the fill stray pixels could show around the
// shapes.
QPixmap canvas(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  return pm;
}

QPixmap fileMark(const std::string& label, int size, const QColor& line) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The line grows with the size but is at least one pixel wide: 4 at size 64, 1 at size 16, and
  // still 1 at size 8, where the division gives 0.5.
  const double s = size, w = std::max(1.0, s / 16.0);
  QPainterPath page;
  page.moveTo(s * 0.20, s * 0.06);
  page.lineTo(s * 0.60, s * 0.06);
  // The outline cuts the upper right corner off, and the polyline drawn after the fill adds the
  // two inner edges of the folded flap.
  page.lineTo(s * 0.82, s * 0.28);
  page.lineTo(s * 0.82, s * 0.94);
  page.lineTo(s * 0.20, s * 0.94);
  page.closeSubpath();
  p.setPen(QPen(line, w, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
  // The page takes the palette's base colour at the moment of drawing. A pixmap made earlier keeps
  // its old page colour when the palette changes.
  p.setBrush(QApplication::palette().color(QPalette::Base));
  p.drawPath(page);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(s * 0.60, s * 0.06), QPointF(s * 0.60, s * 0.28), QPointF(s * 0.82, s * 0.28)}));
  // The band reaches past the page on both sides, so names of five letters still fit.
  const QRectF band(s * 0.02, s * 0.42, s * 0.96, s * 0.42);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgb(platform::ui::namedColorOr("color_primary_blue", 0x1f6fe5)));
  p.drawRoundedRect(band, s * 0.06, s * 0.06);
  QFont f = QApplication::font();
  f.setBold(true);
  // Measured from the band's height: at size 32 the band is 13.44 high, 80% of it is 10.75, and
  // the font gets 10 pixels. The floor of 4 also keeps the value above zero, which setPixelSize
  // requires.
  f.setPixelSize(std::max(4, int(band.height() * 0.8)));
  const double wide = QFontMetricsF(f).horizontalAdvance(QString::fromStdString(label));
  // Shrinks the font by the ratio of room to measured width. At size 32 the room is 30.72 * 0.9 =
  // 27.6, so a label 40 wide at 10 pixels drops to 6. Rounding down keeps it from growing past the
  // room.
  if (wide > band.width() * 0.9) f.setPixelSize(std::max(4, int(f.pixelSize() * band.width() * 0.9 / wide)));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(band, Qt::AlignCenter, QString::fromStdString(label));
  return pm;
}

// Files put into folders: a folder with its tab.
QPixmap folderMark(int size, const QColor& line) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QPainterPath folder;
  folder.moveTo(s * 0.08, s * 0.26);
  // The tab is the higher left part of the top edge: it runs at 0.26 as far as x 0.38, then slopes
  // down to 0.34, where the folder's body begins.
  folder.lineTo(s * 0.38, s * 0.26);
  folder.lineTo(s * 0.46, s * 0.34);
  folder.lineTo(s * 0.92, s * 0.34);
  folder.lineTo(s * 0.92, s * 0.82);
  folder.lineTo(s * 0.08, s * 0.82);
  folder.closeSubpath();
  p.setPen(QPen(line, std::max(1.0, s / 16.0), Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
  p.setBrush(QColor::fromRgb(platform::ui::namedColorOr("color_pale_blue", 0xdceafe)));
  p.drawPath(folder);
  return pm;
}

// Someone without a picture of their own: a head and shoulders on a grey disc.
QPixmap personMark(int size, const QColor& tint) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QPainterPath disc;
  disc.addEllipse(QRectF(0, 0, s, s));
  p.setPen(Qt::NoPen);
  // lighter(140) raises the brightness by 40%, so the disc is paler than the tint yet still sets
  // off the white figure.
  p.setBrush(tint.lighter(140));
  p.drawPath(disc);
  // The shoulders are an ellipse reaching down to 1.24 of the size, far below the disc. The clip
  // trims it to the disc's edge, so it has to be set before the figure is drawn.
  p.setClipPath(disc);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(s * 0.5, s * 0.38), s * 0.18, s * 0.18);
  p.drawEllipse(QRectF(s * 0.18, s * 0.64, s * 0.64, s * 0.6));
  return pm;
}

// Removing a linked record: a circled minus in the error colour, strokes only, so a
// tinted view keeps its shape.
QPixmap removeMark(int size) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size, w = std::max(1.0, s / 12.0);
  const QColor red = QColor::fromRgb(platform::ui::namedColorOr("color_error", 0xd70015));
  p.setPen(QPen(red, w));
  // The inset of one line width keeps the stroke inside the pixmap: at size 24 the line is 2 wide,
  // the circle runs from 2 to 22, and its outer edge lies at 1 and 23.
  p.drawEllipse(QRectF(w, w, s - 2 * w, s - 2 * w));
  p.setPen(QPen(red, w * 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.5));
  return pm;
}

// Line drawings of the catalogue's remaining marks, each in a 24 x 24 box with the pen
// already set (the tint, 2 px, round ends), as the symbol set draws: families share a
// painter and add a small badge (plus, minus, slash, arrows) where names differ.
using Drawing = std::function<void(QPainter&)>;

// Looked up on each call rather than stored, so a colour registered later applies to the next
// drawing.
QColor errorRed() { return QColor::fromRgb(platform::ui::namedColorOr("color_error", 0xd70015)); }

// dx moves head and shoulders together, and a negative value makes room for a badge on the right.
// With -1 the head ends at x 12.5 and the shoulders at x 16. The curve peaks at y 15.5, not at its
// control points' 14, so a badge's bar at y 12 passes above the shoulders.
void person(QPainter& p, double dx = 0) {
  p.drawEllipse(QPointF(10 + dx, 8), 3.5, 3.5);
  QPainterPath body;
  body.moveTo(3 + dx, 20);
  body.cubicTo(3 + dx, 14, 17 + dx, 14, 17 + dx, 20);
  p.drawPath(body);
}
void plusBadge(QPainter& p) { p.drawLine(QPointF(19, 8), QPointF(19, 16)); p.drawLine(QPointF(15, 12), QPointF(23, 12)); }
void minusBadge(QPainter& p) { p.drawLine(QPointF(15, 12), QPointF(23, 12)); }
void slashCircle(QPainter& p, const QRectF& r) {
  p.drawEllipse(r);
  // The factor is the square root of 2 divided by 4, which puts the slash's ends on the circle at
  // 45 degrees. For a width of 18, k is 6.36, and 6.36 * 1.414 gives the radius 9. This holds for
  // a square r, which both callers pass.
  const double k = 0.3536 * r.width();
  p.drawLine(r.center() + QPointF(-k, -k), r.center() + QPointF(k, k));
}
// The arrow at y0 points to x1 and the one at y1 points back to x0. Heads spread 3 units above and
// below their line, so lines closer than 6 rely on the heads standing at opposite ends: with x
// from 15 to 22, one opens at x 19 and the other at x 18.
void swapArrows(QPainter& p, double x0, double x1, double y0, double y1) {
  p.drawLine(QPointF(x0, y0), QPointF(x1, y0));
  p.drawPolyline(QPolygonF({{x1 - 3, y0 - 3}, {x1, y0}, {x1 - 3, y0 + 3}}));
  p.drawLine(QPointF(x1, y1), QPointF(x0, y1));
  p.drawPolyline(QPolygonF({{x0 + 3, y1 - 3}, {x0, y1}, {x0 + 3, y1 + 3}}));
}
void paperPlane(QPainter& p) {
  p.drawPolygon(QPolygonF({{3, 11}, {21, 4}, {15, 20}, {11, 13}}));
  p.drawLine(QPointF(11, 13), QPointF(21, 4));
}
void doorArrow(QPainter& p, bool out) {
  p.drawPolyline(QPolygonF({{14, 4}, {20, 4}, {20, 20}, {14, 20}}));
  // The door is open on its left side. Going out, the arrow runs from 14 to a tip at 3; coming in,
  // from 3 to a tip at 15 within the frame. back has the opposite sign to the direction, so the
  // head's strokes trail behind the tip.
  const double tip = out ? 3 : 15, tail = out ? 14 : 3, back = out ? 3 : -3;
  p.drawLine(QPointF(tail, 12), QPointF(tip, 12));
  p.drawPolyline(QPolygonF({{tip + back, 9}, {tip, 12}, {tip + back, 15}}));
}
void bubble(QPainter& p, const QRectF& r) {
  p.drawRoundedRect(r, 3, 3);
  // The tail hangs 4 units below r, so a caller has to leave that much room: a bubble from y 4 to
  // 16 reaches down to 20.
  p.drawPolyline(QPolygonF({{r.left() + 3, r.bottom()}, {r.left() + 2, r.bottom() + 4}, {r.left() + 7, r.bottom()}}));
}
void redDot(QPainter& p, QPointF at, double r) {
  // The dot has its own red fill and no outline. Restoring afterwards gives the caller back the
  // tinted pen and empty brush for further strokes.
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(errorRed());
  p.drawEllipse(at, r, r);
  p.restore();
}
void face(QPainter& p, bool sad) {
  p.drawEllipse(QRectF(3, 3, 18, 18));
  p.save();
  // The eyes are filled in the pen's colour. The brush has to be put back before the mouth, since
  // drawPath fills an open curve too and would turn it into a solid shape.
  p.setBrush(p.pen().color());
  p.drawEllipse(QPointF(9, 10), 1, 1);
  p.drawEllipse(QPointF(15, 10), 1, 1);
  p.restore();
  QPainterPath mouth;
  mouth.moveTo(8, sad ? 17 : 14);
  // The control point pulls the middle of the curve halfway towards it: the sad mouth arches from
  // 17 up to 15, the other dips from 14 down to 16, as y grows downwards.
  mouth.quadTo(12, sad ? 13 : 18, 16, sad ? 17 : 14);
  p.drawPath(mouth);
}
void star(QPainter& p) {
  QPolygonF s;
  for (int i = 0; i < 10; ++i) {
    // Ten points, 36 degrees apart, alternate between the outer radius 9 and the inner 4. Starting
    // at -90 degrees puts the first tip straight up, at (12, 3.5). The lower tips reach just 7.3
    // below the centre, which is why it sits at 12.5 rather than 12.
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5, r = i % 2 ? 4.0 : 9.0;
    s << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
  }
  p.drawPolygon(s);
}
void gear(QPainter& p) {
  p.drawEllipse(QPointF(12, 12), 3, 3);
  p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
  // Eight teeth, 45 degrees apart, run from the rim at 6.5 out to 9. With half the pen's width
  // added they end 10 from the centre, inside the box.
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::numbers::pi / 4;
    p.drawLine(QPointF(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a)), QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
  }
}
void globe(QPainter& p) {
  p.drawEllipse(QRectF(3, 3, 18, 18));
  p.drawEllipse(QRectF(8, 3, 8, 18));
  p.drawLine(QPointF(3, 12), QPointF(21, 12));
}
// Marks spelled with a few characters (issues of a text): bold, centred in the box.
void letters(QPainter& p, const QString& text, double top = 0, double bottom = 24, double right = 24) {
  QFont f = QApplication::font();
  f.setBold(true);
  // This is in units of the 24 box, since lineMark has already scaled the painter: at size 48 the
  // letters come out 22 pixels high.
  f.setPixelSize(11);
  const double wide = QFontMetricsF(f).horizontalAdvance(text);
  // Keeps 3 units of the width free. With right at 24, a text 30 wide is set at 11 * 21 / 30,
  // rounded down to 7.
  if (wide > right - 3) f.setPixelSize(std::max(4, int(11 * (right - 3) / wide)));
  p.save();
  p.setFont(f);
  p.drawText(QRectF(0, top, right, bottom - top), Qt::AlignCenter, text);
  p.restore();
}

const std::map<std::string, Drawing>& lineMarks() {
  // The drawings capture nothing and depend on the painter lineMark prepares. One that changes the
  // pen for its last strokes need not restore it, because the painter is used for a single
  // drawing; one that goes on with the normal pen or brush does.
  static const std::map<std::string, Drawing> m = {
      // People.
      {"icon_user_profile", [](QPainter& p) { p.drawEllipse(QRectF(2, 2, 20, 20)); p.save(); p.scale(0.7, 0.7); p.translate(5.1, 5.9); person(p, 2); p.restore(); }},
      {"icon_invite_member_20pt", [](QPainter& p) { person(p, -1); plusBadge(p); }},
      {"icon_user_removed_from_project", [](QPainter& p) { person(p, -1); minusBadge(p); }},
      {"icon_replace_member", [](QPainter& p) { person(p, -2); swapArrows(p, 15, 22, 5, 10); }},
      {"icon_replace_member_20pt", [](QPainter& p) { person(p, -2); swapArrows(p, 15, 22, 5, 10); }},
      {"icon_user_banned", [](QPainter& p) { person(p, -2); slashCircle(p, QRectF(14, 12, 8, 8)); }},
      {"icon_organization", [](QPainter& p) {
         p.drawRect(QRectF(4, 4, 10, 16));
         p.drawPolyline(QPolygonF({{14, 9}, {20, 9}, {20, 20}}));
         p.drawLine(QPointF(2, 20), QPointF(22, 20));
         for (double y : {8.0, 12.0, 16.0}) p.drawLine(QPointF(7, y), QPointF(11, y));
       }},
      // Signing in and out, sending: an arrow through a door, a paper plane.
      {"icon_sign_in", [](QPainter& p) { doorArrow(p, false); }},
      {"icon_sign_out", [](QPainter& p) { doorArrow(p, true); }},
      {"icon_send_invitation_20pt", [](QPainter& p) { paperPlane(p); }},
      {"icon_take_off", [](QPainter& p) { paperPlane(p); p.drawLine(QPointF(2, 21), QPointF(8, 17)); }},
      {"icon_project_action_contact_us", [](QPainter& p) {
         p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
         p.drawPolyline(QPolygonF({{3, 7}, {12, 13}, {21, 7}}));
       }},
      {"icon_replace_entity", [](QPainter& p) { swapArrows(p, 4, 20, 8, 16); }},
      // Settings, billing, the debug area.
      {"icon_org_settings", [](QPainter& p) { gear(p); }},
      {"icon_action_billing", [](QPainter& p) {
         // The outline returns to its first point, so it closes without a further line. Along the
         // bottom the points alternate between y 21 and 19, which gives the torn edge of a
         // receipt.
         p.drawPolyline(QPolygonF({{5, 21}, {5, 3}, {19, 3}, {19, 21}, {16.5, 19}, {14, 21}, {12, 19}, {10, 21}, {7.5, 19}, {5, 21}}));
         for (double y : {8.0, 12.0}) p.drawLine(QPointF(8, y), QPointF(16, y));
       }},
      {"icon_debug", [](QPainter& p) {
         p.drawEllipse(QRectF(8, 7, 8, 13));
         p.drawLine(QPointF(8, 13.5), QPointF(16, 13.5));
         for (double y : {10.0, 14.0, 18.0}) { p.drawLine(QPointF(4, y - 1), QPointF(8, y)); p.drawLine(QPointF(16, y), QPointF(20, y - 1)); }
         p.drawLine(QPointF(10, 7), QPointF(8.5, 3.5));
         p.drawLine(QPointF(14, 7), QPointF(15.5, 3.5));
       }},
      // Feelings, reviews.
      {"icon_sad", [](QPainter& p) { face(p, true); }},
      {"icon_wave", [](QPainter& p) { face(p, false); }},
      {"icon_review_us", [](QPainter& p) { star(p); }},
      {"icon_not_permitted", [](QPainter& p) { slashCircle(p, QRectF(3, 3, 18, 18)); }},
      // Conversations.
      {"icon_page_discuss_red_dot", [](QPainter& p) { bubble(p, QRectF(3, 4, 16, 12)); redDot(p, {19, 5}, 3.5); }},
      {"icon_translatable", [](QPainter& p) {
         bubble(p, QRectF(2, 3, 12, 9));
         p.drawRoundedRect(QRectF(10, 10, 12, 9), 3, 3);
         // The second bubble has its tail on the right, while bubble draws it on the left, so it
         // is put together by hand.
         p.drawPolyline(QPolygonF({{19, 19}, {20, 22}, {16, 19}}));
       }},
      // Dates and places.
      {"icon_task_calendar", [](QPainter& p) {
         p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
         p.drawLine(QPointF(3, 10), QPointF(21, 10));
         p.drawLine(QPointF(8, 3), QPointF(8, 7));
         p.drawLine(QPointF(16, 3), QPointF(16, 7));
         p.save(); p.setBrush(p.pen().color());
         p.drawRect(QRectF(7, 13, 3, 3));
         p.restore();
       }},
      {"icon_worldwide", [](QPainter& p) { globe(p); }},
      // No flag yet: the flag's outline, dashed.
      {"icon_missing_country_circle", [](QPainter& p) {
         // Dash lengths are measured in pen widths, so the thinner pen shortens the dashes and
         // gaps as well.
         QPen pen = p.pen(); pen.setStyle(Qt::DashLine); pen.setWidthF(1.5); p.setPen(pen);
         p.drawEllipse(QRectF(3, 3, 18, 18));
       }},
      {"icon_missing_country_rectangle", [](QPainter& p) {
         QPen pen = p.pen(); pen.setStyle(Qt::DashLine); pen.setWidthF(1.5); p.setPen(pen);
         p.drawRoundedRect(QRectF(2, 6, 20, 13), 2, 2);
       }},
      {"icon_placeholder_photo", [](QPainter& p) {
         p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
         p.drawPolyline(QPolygonF({{3, 17}, {9, 11}, {14, 16}, {17, 13}, {21, 17}}));
         p.drawEllipse(QPointF(16, 9), 1.5, 1.5);
       }},
      // Issues of a translation.
      {"icon_case_mismatch", [](QPainter& p) { letters(p, "Aa"); }},
      {"icon_missing_placeholder", [](QPainter& p) { letters(p, "{ }"); }},
      {"icon_incorrect_placeholder_format", [](QPainter& p) { letters(p, "{%}"); }},
      {"icon_missing_punctuation", [](QPainter& p) { letters(p, ".?!"); }},
      {"icon_over_char_limit", [](QPainter& p) {
         // The text runs up to the limit's bar.
         letters(p, "abc", 0, 20, 19);
         // The text's box ends at 19 and its width is held to 16, which leaves the bar clear of
         // the letters.
         p.drawLine(QPointF(20, 5), QPointF(20, 19));
       }},
      {"icon_incorrect_spelling", [](QPainter& p) {
         letters(p, "abc", 0, 18);
         QPainterPath squiggle;
         squiggle.moveTo(4, 19);
         // Four arcs, each 4 units wide, take turns bending up and down: the first goes from x 4
         // to 8 by way of (6, 16), the second from 8 to 12 by way of (10, 22), and the last ends
         // at x 20. The letters' box stops at 18 to leave them room.
         for (int i = 0; i < 4; ++i) squiggle.quadTo(6 + 4 * i, i % 2 ? 22 : 16, 8 + 4 * i, 19);
         p.save(); p.setPen(QPen(errorRed(), 1.5, Qt::SolidLine, Qt::RoundCap)); p.drawPath(squiggle); p.restore();
       }},
      {"icon_translated_by_bot", [](QPainter& p) {
         p.drawRoundedRect(QRectF(4, 8, 16, 12), 3, 3);
         p.drawLine(QPointF(12, 8), QPointF(12, 4));
         p.drawEllipse(QPointF(12, 3.5), 1, 1);
         p.save(); p.setBrush(p.pen().color());
         p.drawEllipse(QPointF(9, 13), 1, 1);
         p.drawEllipse(QPointF(15, 13), 1, 1);
         p.restore();
         p.drawLine(QPointF(9, 17), QPointF(15, 17));
       }},
      // The pictures of the empty centre panels: a crescent moon, a flame, a ringed planet.
      {"icon_moon", [](QPainter& p) {
         QPainterPath disc, bite;
         disc.addEllipse(QPointF(11.5, 12.5), 8.5, 8.5);
         bite.addEllipse(QPointF(16.5, 8.5), 7, 7);
         // Subtracting first gives one crescent outline. Stroking the two circles by themselves
         // would show both in full.
         p.drawPath(disc.subtracted(bite));
       }},
      {"icon_fire", [](QPainter& p) {
         QPainterPath flame;
         flame.moveTo(12, 2.5);
         flame.cubicTo(15, 7, 19, 10, 19, 14.5);
         flame.cubicTo(19, 18.5, 15.9, 21.5, 12, 21.5);
         flame.cubicTo(8.1, 21.5, 5, 18.5, 5, 14.5);
         flame.cubicTo(5, 11.5, 6.6, 9.6, 8, 8);
         flame.cubicTo(8.3, 10, 9.2, 11.3, 10.4, 12);
         flame.cubicTo(10.2, 8.5, 10.8, 5.5, 12, 2.5);
         p.drawPath(flame);
         QPainterPath core;
         // The inner flame's bottom, at 21.2, nearly meets the outer one's at 21.5, so their
         // strokes merge there.
         core.moveTo(12, 13);
         core.cubicTo(14.2, 15.2, 15, 16.5, 15, 18);
         core.cubicTo(15, 19.8, 13.7, 21.2, 12, 21.2);
         core.cubicTo(10.3, 21.2, 9, 19.8, 9, 18);
         core.cubicTo(9, 16.5, 9.8, 15.2, 12, 13);
         p.drawPath(core);
       }},
      {"icon_uranus", [](QPainter& p) {
         p.drawEllipse(QPointF(12, 12), 6, 6);
         p.save();
         p.translate(12, 12);
         // The origin now lies at the planet's centre, and a negative angle turns
         // counterclockwise, so the ring's right end rises.
         p.rotate(-20);
         const QRectF ring(-10.5, -3.5, 21, 7);
         // The ring's far half passes behind the planet, its near half in front.
         QPainterPath outside;
         outside.addRect(QRectF(-12, -12, 24, 24));
         QPainterPath planet;
         // The radius 7 is the planet's 6 plus half the pen's width, so the far half of the ring
         // stops at the outer edge of the planet's stroke.
         planet.addEllipse(QPointF(0, 0), 7, 7);
         p.setClipPath(outside.subtracted(planet));
         // drawArc counts in sixteenths of a degree, counterclockwise from the right: 0 to 2880 is
         // the upper half. The lower half follows with clipping off, so it crosses the planet.
         p.drawArc(ring, 0, 180 * 16);
         p.setClipping(false);
         p.drawArc(ring, 180 * 16, 180 * 16);
         p.restore();
       }},
      // A new platform with no icon of its own: a screen and a phone.
      {"icon_platform_any", [](QPainter& p) {
         p.drawRoundedRect(QRectF(2, 4, 15, 11), 1.5, 1.5);
         p.drawLine(QPointF(6, 19), QPointF(12, 19));
         p.drawLine(QPointF(9, 15), QPointF(9, 19));
         // The phone overlaps the screen's lower right corner. Its base-coloured fill hides the
         // lines behind it, so it has to be drawn last.
         p.save(); p.setBrush(QApplication::palette().color(QPalette::Base));
         p.drawRoundedRect(QRectF(15, 9, 7, 12), 1.5, 1.5);
         p.restore();
       }},
  };
  return m;
}

// Platforms and translation services: a rounded tile with the short name, as the file
// marks tell formats apart by theirs (no maker's logo).
const std::map<std::string, std::string>& nameTiles() {
  // A platform missing from this table does not get the icon_platform_any drawing by itself;
  // assetImage ends at the tray for it.
  static const std::map<std::string, std::string> m = {
      {"icon_platform_android", "AND"},  {"icon_platform_ios", "iOS"},      {"icon_platform_web", "WEB"},
      {"icon_platform_windows", "WIN"},  {"icon_platform_unity", "UNITY"},  {"icon_platform_macos", "MAC"},
      {"icon_platform_unreal", "UE"},    {"icon_platform_nintendo_switch", "NS"}, {"icon_platform_playstation", "PS"},
      {"icon_platform_xbox", "XBOX"},    {"icon_platform_steam", "STEAM"},  {"icon_platform_linux", "LINUX"},
      {"icon_deepl_translate", "DeepL"}, {"icon_google_translate", "G"},    {"icon_openai_translate", "GPT"},
  };
  return m;
}

QPixmap nameTile(const std::string& label, int size, const QColor& line) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size, w = std::max(1.0, s / 16.0);
  const QRectF tile(w, w, s - 2 * w, s - 2 * w);
  p.setPen(QPen(line, w));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(tile, s * 0.2, s * 0.2);
  QFont f = QApplication::font();
  f.setBold(true);
  f.setPixelSize(std::max(4, int(s * 0.36)));
  const double wide = QFontMetricsF(f).horizontalAdvance(QString::fromStdString(label));
  // Same fitting as for files, against 80% of the tile: at size 32 the tile is 28 wide and the
  // font 11, so a label 30 wide drops to 11 * 22.4 / 30, which is 8.
  if (wide > tile.width() * 0.8) f.setPixelSize(std::max(4, int(f.pixelSize() * tile.width() * 0.8 / wide)));
  p.setFont(f);
  p.drawText(tile, Qt::AlignCenter, QString::fromStdString(label));
  return pm;
}

QPixmap lineMark(const Drawing& draw, int size, const QColor& tint) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Scaling comes before the drawing, so the pen's width and any font scale too: the 2-unit line
  // is 4 pixels at size 48 and 1 pixel at size 12.
  p.scale(size / 24.0, size / 24.0);
  p.setPen(QPen(tint, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  draw(p);
  return pm;
}
}  // namespace

// Names match exactly, and the first family that knows a name draws it, so the order of the tests
// decides between duplicates. Nothing is cached here: a repeated call goes through the lookup and
// drawing again.
QPixmap assetImage(const std::string& name, int size) {
  // The neutral grey used where a mark has no colours of its own.
  QColor tint(0x8e, 0x8e, 0x93);
  if (isRecordMark(name)) return recordMark(name, size, tint);
  if (auto file = fileMarks().find(name); file != fileMarks().end()) return fileMark(file->second, size, tint);
  if (name == "icon_files_to_folders" || name == "icon_file_folder") return folderMark(size, tint);
  if (name == "icon_anonymous_user") return personMark(size, tint);
  if (name == "icon_delete_reversed") return removeMark(size);
  if (auto mark = lineMarks().find(name); mark != lineMarks().end()) return lineMark(mark->second, size, tint);
  if (auto tile = nameTiles().find(name); tile != nameTiles().end()) return nameTile(tile->second, size, tint);
  // A lone red dot: something wants attention (an anonymous user's account).
  if (name == "icon_red_circle") {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(errorRed());
    p.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
    return pm;
  }
  auto it = assetSymbols().find(name);
  if (it != assetSymbols().end()) return QPixmap::fromImage(platform::ui::renderSymbol(it->second, size, tint));
  // "icon_empty" and other illustrations: a soft empty tray.
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // There is no lower limit on this line, unlike the other marks: it is 2 pixels at size 48 and
  // half a pixel at size 12.
  p.setPen(QPen(tint, size / 24.0));
  p.drawRoundedRect(QRectF(size * 0.15, size * 0.3, size * 0.7, size * 0.45), size * 0.06, size * 0.06);
  p.drawLine(QPointF(size * 0.15, size * 0.55), QPointF(size * 0.85, size * 0.55));
  return pm;
}

bool hasAssetImage(const std::string& name) {
  // With 0 as the position, rfind tests the prefix alone. Any name beginning with icon_ therefore
  // counts, even one assetImage answers with the tray, so true does not promise a picture of its
  // own. The record marks begin with template_ and need their own test.
  return name.rfind("icon_", 0) == 0 || isRecordMark(name) || assetSymbols().count(name) > 0;
}

void registerUiKitColors() {
  // Values that also stand as fallbacks in the drawing code have to change in both places;
  // otherwise a mark's colour would depend on whether it was drawn before or after this call.
  platform::ui::registerColor("color_primary_blue", 0x1f6fe5);
  platform::ui::registerColor("color_primary_blue_bar_button", 0x1f6fe5);
  platform::ui::registerColor("color_error", 0xd70015);
  platform::ui::registerColor("color_pale_blue", 0xdceafe);
  platform::ui::registerColor("color_shadow", 0x3a3a3c);
}

}  // namespace tavrine
