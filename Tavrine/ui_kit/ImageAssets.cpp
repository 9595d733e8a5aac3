#include "Tavrine/ui_kit/ImageAssets.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <map>

#include "platform/ui/ColorAssets.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {
// Asset names drawn with a symbol of the shipped set.
const std::map<std::string, std::string>& assetSymbols() {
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
      {"icon_fire", "exclamationmark.triangle"},
      {"icon_moon", "magnifyingglass"},
      {"icon_uranus", "ellipsis"},
      {"icon_page_basics", "pencil"},
      {"icon_page_tags", "tag"},
      {"icon_page_advanced", "slider.horizontal.3"},
      {"icon_page_screenshots", "photo"},
      {"icon_page_discuss", "bubble.left"},
      {"icon_github", "arrow.triangle.2.circlepath"},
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
  const double s = size;
  if (name == "template_icon_status") {
    // A disc.
    p.drawEllipse(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72));
    return pm;
  }
  // A tag, its point down to the right and its hole cut out.
  QPainterPath tag;
  tag.moveTo(s * 0.10, s * 0.18);
  tag.quadTo(s * 0.10, s * 0.10, s * 0.18, s * 0.10);
  tag.lineTo(s * 0.50, s * 0.10);
  tag.lineTo(s * 0.90, s * 0.50);
  tag.lineTo(s * 0.50, s * 0.90);
  tag.lineTo(s * 0.10, s * 0.50);
  tag.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(QPointF(s * 0.30, s * 0.30), s * 0.08, s * 0.08);
  p.drawPath(tag.subtracted(hole));
  return pm;
}
// Files by their format: a page with the format's short name on a band, so a row of
// formats tells them apart at a glance.
const std::map<std::string, std::string>& fileMarks() {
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

QPixmap canvas(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  return pm;
}

QPixmap fileMark(const std::string& label, int size, const QColor& line) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size, w = std::max(1.0, s / 16.0);
  QPainterPath page;
  page.moveTo(s * 0.20, s * 0.06);
  page.lineTo(s * 0.60, s * 0.06);
  page.lineTo(s * 0.82, s * 0.28);
  page.lineTo(s * 0.82, s * 0.94);
  page.lineTo(s * 0.20, s * 0.94);
  page.closeSubpath();
  p.setPen(QPen(line, w, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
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
  f.setPixelSize(std::max(4, int(band.height() * 0.8)));
  const double wide = QFontMetricsF(f).horizontalAdvance(QString::fromStdString(label));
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
  p.setBrush(tint.lighter(140));
  p.drawPath(disc);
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
  p.drawEllipse(QRectF(w, w, s - 2 * w, s - 2 * w));
  p.setPen(QPen(red, w * 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.5));
  return pm;
}
}  // namespace

QPixmap assetImage(const std::string& name, int size) {
  QColor tint(0x8e, 0x8e, 0x93);
  if (isRecordMark(name)) return recordMark(name, size, tint);
  if (auto file = fileMarks().find(name); file != fileMarks().end()) return fileMark(file->second, size, tint);
  if (name == "icon_files_to_folders" || name == "icon_file_folder") return folderMark(size, tint);
  if (name == "icon_anonymous_user") return personMark(size, tint);
  if (name == "icon_delete_reversed") return removeMark(size);
  auto it = assetSymbols().find(name);
  if (it != assetSymbols().end()) return QPixmap::fromImage(platform::ui::renderSymbol(it->second, size, tint));
  // "icon_empty" and other illustrations: a soft empty tray.
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(tint, size / 24.0));
  p.drawRoundedRect(QRectF(size * 0.15, size * 0.3, size * 0.7, size * 0.45), size * 0.06, size * 0.06);
  p.drawLine(QPointF(size * 0.15, size * 0.55), QPointF(size * 0.85, size * 0.55));
  return pm;
}

bool hasAssetImage(const std::string& name) {
  return name.rfind("icon_", 0) == 0 || isRecordMark(name) || assetSymbols().count(name) > 0;
}

void registerUiKitColors() {
  platform::ui::registerColor("color_primary_blue", 0x1f6fe5);
  platform::ui::registerColor("color_primary_blue_bar_button", 0x1f6fe5);
  platform::ui::registerColor("color_error", 0xd70015);
  platform::ui::registerColor("color_pale_blue", 0xdceafe);
  platform::ui::registerColor("color_shadow", 0x3a3a3c);
}

}  // namespace tavrine
