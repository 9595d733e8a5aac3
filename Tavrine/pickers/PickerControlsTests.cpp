/*
 * Drives the page switch through a real click and a recording delegate, then changes single
 * segments and checks what the others keep.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "Tavrine/pickers/PickerControls.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

TEST(KeyPageSwitchTest, SegmentsFollowThePagesAndReportTheChosenOne) {
  struct Pages : UpdateKeyPageDelegate {
    std::vector<UpdateKeyPage> chosen;
    void didSelectPage(UpdateKeyPage page) override { chosen.push_back(page); }
  };
  auto pages = std::make_shared<Pages>();
  std::unique_ptr<TavrineSegmentedControl> control(TavrineSegmentedControl::loadFromNib());
  control->delegate = pages;
  control->configure({UpdateKeyPage::basics, UpdateKeyPage::tags, UpdateKeyPage::advanced, UpdateKeyPage::screenshots,
                      UpdateKeyPage::conversation});
  auto& segments = *control->segmentedControl;
  ASSERT_EQ(segments.numberOfSegments(), 5);
  EXPECT_EQ(segments.selectedSegmentIndex(), 0);
  // Ties the segment order to the enum's numeric order, on which didChangeSegment's cast relies.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(segments.imageForSegment(i), TavrineSegmentedControl::iconName(static_cast<UpdateKeyPage>(i)));
  control->show();
  QTest::mouseClick(segments.segmentButton(3), Qt::LeftButton);
  // One entry also shows that configure's initial selection of segment 0 did not reach the
  // delegate.
  EXPECT_EQ(pages->chosen, std::vector<UpdateKeyPage>{UpdateKeyPage::screenshots});

  // Segment 4 gets a new image while segment 3 is selected, so the selection has to survive the
  // removal and insertion.
  control->configureSegment({4, std::nullopt, std::string("icon_page_discuss_red_dot"), std::nullopt, std::nullopt});
  EXPECT_EQ(segments.imageForSegment(4), "icon_page_discuss_red_dot");
  EXPECT_EQ(segments.selectedSegmentIndex(), 3);
  // With neither image nor title given, the segment falls back to the localized text.
  control->configureSegment({2, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(segments.titleForSegment(2).toStdString(), platform::strings::localized("not_available"));
}

}  // namespace
}  // namespace tavrine
