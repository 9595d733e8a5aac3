// The kit's images: every icon name the screens ask for has a drawing of its own, not
// the empty tray that stands in for a missing one. kit-icons.png is a contact sheet of
// them all when TAVRINE_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPalette>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/controls/KitImages.h"

using namespace tavrine;

namespace {
// The "icon_..." names passed to the image functions across the program ("icon_empty",
// the empty-state illustration, is the tray itself).
const char* const kScreenIconNames[] = {
    "icon_action_billing", "icon_action_github", "icon_action_gitlab", "icon_active_one_time_filter",
    "icon_add_another", "icon_anonymous_user", "icon_app_logo", "icon_batch_translate", "icon_case_mismatch",
    "icon_cell_checked", "icon_create_new", "icon_debug", "icon_deepl_translate", "icon_delete_reversed",
    "icon_drag_and_drop_accept", "icon_engine_error", "icon_export", "icon_file_android", "icon_file_apple",
    "icon_file_audio", "icon_file_csv", "icon_file_excel", "icon_file_flat", "icon_file_folder",
    "icon_file_font", "icon_file_image", "icon_file_keynote", "icon_file_numbers", "icon_file_object",
    "icon_file_pages", "icon_file_pdf", "icon_file_ppt", "icon_file_text", "icon_file_unity",
    "icon_file_unknown", "icon_file_unreal", "icon_file_video", "icon_file_visual_studio", "icon_file_word",
    "icon_file_xliff", "icon_file_xml", "icon_files_to_folders", "icon_fire", "icon_generic_credit_card",
    "icon_github", "icon_google_translate", "icon_incorrect_placeholder_format", "icon_incorrect_spelling",
    "icon_info", "icon_invite_member", "icon_invite_member_20pt", "icon_missing_color",
    "icon_missing_country_circle", "icon_missing_country_rectangle", "icon_missing_placeholder",
    "icon_missing_punctuation", "icon_moon", "icon_not_permitted", "icon_not_selected_circle",
    "icon_not_selected_square", "icon_one_time_filter", "icon_openai_translate", "icon_org_settings",
    "icon_organization", "icon_over_char_limit", "icon_page_advanced", "icon_page_basics",
    "icon_page_discuss", "icon_page_discuss_red_dot", "icon_page_screenshots", "icon_page_tags",
    "icon_placeholder_photo", "icon_platform_android", "icon_platform_any", "icon_platform_ios",
    "icon_platform_linux", "icon_platform_macos", "icon_platform_nintendo_switch",
    "icon_platform_playstation", "icon_platform_steam", "icon_platform_unity", "icon_platform_unreal",
    "icon_platform_web", "icon_platform_windows", "icon_platform_xbox", "icon_playground",
    "icon_project_action_api_keys", "icon_project_action_contact_us", "icon_project_action_export",
    "icon_project_action_features", "icon_project_action_filters", "icon_project_action_import",
    "icon_project_action_integrations", "icon_project_action_invite_member", "icon_project_action_milestones",
    "icon_project_action_orders", "icon_project_action_platforms", "icon_project_action_project_settings",
    "icon_project_action_statuses", "icon_project_action_tags", "icon_project_action_tasks",
    "icon_project_action_terms", "icon_project_action_translations", "icon_radio_button_not_selected",
    "icon_radio_button_selected", "icon_red_circle", "icon_rejected", "icon_replace_entity",
    "icon_replace_member", "icon_replace_member_20pt", "icon_review_us", "icon_sad", "icon_selected_circle",
    "icon_selected_square", "icon_selection", "icon_send_invitation_20pt", "icon_sign_in", "icon_sign_out",
    "icon_take_off", "icon_task_calendar", "icon_task_complete", "icon_translatable",
    "icon_translated_by_bot", "icon_translation_task", "icon_undefined_icon", "icon_unrecognized_image",
    "icon_uranus", "icon_user_banned", "icon_user_profile", "icon_user_removed_from_project", "icon_warning",
    "icon_wave", "icon_worldwide", "icon_zip_file",
};

// True when no pixel has any opacity, so the scan can stop at the first visible one. An image
// without pixels counts as blank too, since neither loop runs.
bool blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}
}  // namespace

// Three ways a name can fail are kept apart here: a wrong size, the same picture as the tray, and
// nothing drawn at all.
TEST(KitImagesTest, EveryIconTheScreensNameHasItsOwnDrawing) {
  // The tray is fetched again for each size, because images of different sizes never compare equal
  // and a 48 pixel tray would match no 20 pixel icon.
  for (int size : {20, 48}) {
    const QImage tray = assetImage("icon_empty", size).toImage();
    for (const char* name : kScreenIconNames) {
      // The checks sit in two loops, so a failure needs the icon and the size beside it to be
      // traced.
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
      const QImage image = kitImage(name, size).toImage();
      // Checked first and fatal: an image of another size would differ from the tray by its size
      // alone, and the next check would pass without telling anything about the drawing.
      ASSERT_EQ(image.size(), QSize(size, size));
      EXPECT_NE(image, tray);
      // A fully transparent image also differs from the tray, so the comparison above does not
      // catch it.
      EXPECT_FALSE(blank(image));
    }
  }
}

// Compares pixels at 20 only, the smaller of the sizes used above, where small details are the
// first to merge.
TEST(KitImagesTest, NamesSharingAFamilyStillLookDifferent) {
  // One painter serves each family; what tells its members apart must survive at row size.
  const std::vector<std::vector<std::string>> families = {
      {"icon_invite_member_20pt", "icon_user_removed_from_project", "icon_replace_member", "icon_user_banned"},
      {"icon_sign_in", "icon_sign_out"},
      {"icon_sad", "icon_wave"},
      {"icon_missing_placeholder", "icon_incorrect_placeholder_format", "icon_case_mismatch"},
      {"icon_platform_android", "icon_platform_ios", "icon_platform_web", "icon_platform_any"},
      {"icon_deepl_translate", "icon_google_translate", "icon_openai_translate"},
  };
  // Each pair is compared once, as j starts after i: a family of four gives 6 comparisons, a
  // family of two gives 1. The failure text names both icons.
  for (const auto& family : families)
    for (size_t i = 0; i < family.size(); ++i)
      for (size_t j = i + 1; j < family.size(); ++j)
        EXPECT_NE(kitImage(family[i], 20).toImage(), kitImage(family[j], 20).toImage()) << family[i] << " / " << family[j];
}

// Each picture is held against the whole list of screen icons at 48 pixels, so a new name in that
// list is compared with these three as well.
TEST(KitImagesTest, TheEmptyPanelsPicturesBorrowNoOtherIconsDrawing) {
  // The loop variable is a std::string, so the comparison with a name from the list below is by
  // text and not by pointer.
  for (const std::string picture : {"icon_moon", "icon_fire", "icon_uranus"}) {
    const QImage drawn = kitImage(picture, 48).toImage();
    for (const char* other : kScreenIconNames) {
      // The three pictures are in the list themselves, and each would equal its own drawing.
      if (picture == other) continue;
      EXPECT_NE(drawn, kitImage(other, 48).toImage()) << picture << " looks like " << other;
    }
  }
}

// Covers both halves of the rule: which names are reported as having their own colours, and that
// the dot really is drawn red. The plain discuss icon is the counterexample, so an answer of true
// for every name would fail.
TEST(KitImagesTest, AttentionDotsKeepTheirRedUnderATint) {
  EXPECT_TRUE(kitImageHasItsOwnColours("icon_red_circle"));
  EXPECT_TRUE(kitImageHasItsOwnColours("icon_page_discuss_red_dot"));
  EXPECT_FALSE(kitImageHasItsOwnColours("icon_page_discuss"));
  const QImage dot = kitImage("icon_red_circle", 24).toImage();
  // The centre of a 24 pixel image, away from the smoothed edge where the colour is mixed with
  // transparency.
  const QColor middle = dot.pixelColor(12, 12);
  // Loose bounds on red and green, so that a change of shade in the palette does not break the
  // test while a grey or a white dot does.
  EXPECT_GT(middle.red(), 150);
  EXPECT_LT(middle.green(), 80);
}

// Makes a picture for a person to look at; the one thing it checks is that the file was written.
TEST(KitImagesTest, ContactSheet) {
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  // Skipping leaves the test here, so dir is not null in the lines below.
  if (!dir) GTEST_SKIP() << "no TAVRINE_SCREENSHOT_DIR";
  const int cell = 150, icon = 48, columns = 9;
  const int count = int(std::size(kScreenIconNames));
  // A cell is 150 wide and 100 high (150 * 2 / 3). The row count is rounded up so that a
  // part-filled last row has room: 10 names would give (10 + 8) / 9 = 2 rows.
  QImage sheet(columns * cell, (count + columns - 1) / columns * (cell * 2 / 3), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it has to be filled before painting. The window colour
  // of the palette is the background the icons are seen on.
  sheet.fill(QApplication::palette().color(QPalette::Window));
  QPainter p(&sheet);
  QFont f = QApplication::font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(QApplication::palette().color(QPalette::WindowText));
  for (int i = 0; i < count; ++i) {
    // Integer division picks the row before it is scaled, so the order of the factors matters: for
    // i = 11 the column is 2 and the row 1, which puts the cell at (300, 100).
    const QPoint at(i % columns * cell, i / columns * (cell * 2 / 3));
    // Centred across the cell, (150 - 48) / 2 = 51 from its left, and 8 from its top, so the icon
    // ends at 56.
    p.drawPixmap(at + QPoint((cell - icon) / 2, 8), kitImage(kScreenIconNames[i], icon));
    // The caption takes 60 to 90 of the cell's 100. It wraps anywhere because the names have no
    // spaces to break at, and mid(5) drops the "icon_" they share.
    p.drawText(QRect(at + QPoint(2, icon + 12), QSize(cell - 4, 30)), Qt::AlignHCenter | Qt::TextWrapAnywhere,
               QString(kScreenIconNames[i]).mid(5));
  }
  // Painting is finished before the image is saved, so the file holds everything drawn.
  p.end();
  // Creates parent folders as needed and accepts a folder that exists. Its result is not looked
  // at: if the folder could not be made, the save below fails the test.
  QDir().mkpath(dir);
  ASSERT_TRUE(sheet.save(QDir(dir).filePath("kit-icons.png")));
}
