#include <gtest/gtest.h>

#include <QPushButton>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/forms/ActionSheet.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"

namespace tavrine {
namespace {

using platform::strings::localized;

TEST(ActionSheetTest, ReportsTheFirstPayloadOfTheChosenTitleAndCancelReportsNothing) {
  auto screen = std::make_shared<platform::ui::ViewController>();
  std::vector<std::pair<std::string, std::optional<std::string>>> chosen;
  auto handler = [&](const std::string& title, const std::optional<std::string>& image) {
    chosen.emplace_back(title, image);
  };
  auto empty = presentActionSheet(*screen, {}, handler);
  ASSERT_EQ(empty->actions().size(), 1u);
  EXPECT_EQ(empty->actions()[0].style, platform::ui::AlertAction::Style::cancel);
  EXPECT_EQ(empty->preferredStyle(), platform::ui::AlertController::Style::actionSheet);
  empty->tapAction(localized("common_cancel"));

  auto sheet = presentActionSheet(
      *screen, {{"Edit", std::string("icon_edit")}, {"Export", std::nullopt}, {"Edit", std::string("icon_other")}},
      handler);
  ASSERT_EQ(sheet->actions().size(), 4u);
  EXPECT_EQ(sheet->actions()[1].title, "Export");
  EXPECT_EQ(sheet->actions()[3].title, localized("common_cancel"));
  auto* edit = sheet->buttonFor("Edit");
  ASSERT_TRUE(edit);
  EXPECT_FALSE(edit->icon().isNull());
  EXPECT_EQ(edit->iconSize().width(), scaledPoints(20));
  EXPECT_TRUE(sheet->buttonFor("Export")->icon().isNull());

  sheet->tapAction("Edit");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].second, std::optional<std::string>("icon_edit"));
  EXPECT_TRUE(presentActionSheet(*screen, {{"Export", std::nullopt}}, handler)->tapAction(localized("common_cancel")));
  EXPECT_EQ(chosen.size(), 1u);
}

}  // namespace
}  // namespace tavrine
