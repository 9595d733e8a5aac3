#include "Tavrine/ui_kit/ImageAssets.h"

#include <QPainter>
#include <QPainterPath>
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
}  // namespace

QPixmap assetImage(const std::string& name, int size) {
  QColor tint(0x8e, 0x8e, 0x93);
  if (isRecordMark(name)) return recordMark(name, size, tint);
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
