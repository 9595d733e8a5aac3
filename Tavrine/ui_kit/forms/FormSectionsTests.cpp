// The form section enumerations and their row layouts, the layout playground's sizes and
// the placeholder provider.

#include <gtest/gtest.h>

#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/forms/PlaygroundSizes.h"

using namespace tavrine;
namespace ui = platform::ui;

TEST(FormSectionsTest, CasesSelectableSectionsAndLayouts) {
  using ApiKey = CreateApiKeySection;
  // These totals are written by hand to check the comma count: 19 names mean 18 commas in the
  // list.
  EXPECT_EQ(ViewSectionTraits<CreateProjectSection>::allCases().size(), 19u);
  EXPECT_EQ(ViewSectionTraits<ImportOptionsSection>::allCases().size(), 23u);
  EXPECT_EQ(ViewSectionTraits<ExportOptionsSection>::allCases().size(), 22u);
  EXPECT_EQ(ViewSectionTraits<CreateMemberSection>::allCases().size(), 16u);
  // Ties the count to the enumerators themselves: 19 cases put the last cast at 18, which has to
  // be save.
  EXPECT_EQ(ViewSectionTraits<UpdateUserSection>::allCases().back(), UpdateUserSection::save);
  EXPECT_EQ(ViewSectionTraits<CreateOrderSection>::allCases().size(), 1u);
  EXPECT_EQ(ViewSectionTraits<CreateTagSection>::primarySelectableSection, 0);
  EXPECT_EQ(ViewSectionTraits<CreateTagSection>::secondarySelectableSection, -1);
  EXPECT_EQ(ViewSectionTraits<NameEntitySection>::sectionIndex(NameEntitySection::entityNameFooter), 1);

  // Desktop heights: x 0.77 rounded half away from zero; the separator is not scaled.
  const std::vector<std::pair<int, bool>> expected = {{35, false}, {15, false}, {35, false}, {39, true}, {35, false},
                                                      {35, false}, {39, true},  {74, false}, {116, true}};
  // The raw value indexes the expected pairs, so they stand in enumeration order, nine for nine
  // cases. Worked through, 45 gives 34.65 and so 35, 50 gives 38.5 and so 39, 96 gives 73.92 and
  // so 74, and 150 gives 115.5 and so 116.
  for (ApiKey s : ViewSectionTraits<ApiKey>::allCases()) {
    const auto layout = rowLayout(s);
    const auto& [height, estimated] = expected[static_cast<std::size_t>(s)];
    EXPECT_EQ(layout.itemHeight, height) << static_cast<int>(s);
    EXPECT_EQ(layout.estimatedHeight, estimated) << static_cast<int>(s);
  }
  EXPECT_EQ(rowLayout(NameEntitySection::entityName).itemHeight, 35);
  EXPECT_EQ(rowLayout(NameEntitySection::entityNameFooter).itemHeight, 39);
  // The width limit is not scaled, unlike the heights: 360 stays 360.
  EXPECT_EQ(rowLayout(NameEntitySection::entityNameFooter).maxItemWidth, 360);
  EXPECT_EQ(rowLayout(NameEntitySection::entityName).contentInsets, (ui::EdgeInsets{15, 15, 0, 15}));
}

TEST(PlaygroundSizesTest, EachSizingKindAsksItsScaledOrFixedSize) {
  using K = PlaygroundRowSize::Kind;
  using S = PlaygroundSection;
  // ASSERT stops the test on a wrong size, so back() below is not reached with an empty list.
  ASSERT_EQ(allPlaygroundSections().size(), 23u);
  EXPECT_EQ(allPlaygroundSections().back(), S::multiCenteredFixedHeightCell);
  // Values left off the end of an entry keep their defaults; the fractional and the multi-centred
  // entries are the ones that set more than two numbers.
  const std::pair<S, PlaygroundRowSize> cases[] = {
      {S::title0, {K::fullWidthFixedHeight, 0, 35}},
      {S::title7, {K::fullWidthFixedHeight, 0, 35}},
      {S::separator6Cell, {K::fullWidthFixedHeight, 0, 1}},
      {S::fixedHeightCell, {K::contentWidthFixedHeight, 92, 39}},
      {S::fixedWidthCell, {K::fixedWidthContentHeight, 150, 150}},
      {S::fullWidthCell, {K::fullWidthContentHeight, 0, 60}},
      {S::fixedWidthFixedHeightCell, {K::fixedWidthFixedHeight, 150, 125}},
      {S::fractionalWidthFixedHeightCell, {K::fractionalWidthFixedHeight, 0, 90, 0.5}},
      {S::minimumWidthFixedHeightCell, {K::minimumWidthFixedHeight, 320, 120}},
      {S::centeredFixedHeightCell, {K::centeredFixedSize, 246, 92}},
      {S::multiCenteredFixedHeightCell, {K::centeredFixedSize, 600, 210, 1, 2}},
  };
  // The section's raw value is printed on failure, as it tells which entry of the table was wrong.
  for (const auto& [section, size] : cases) EXPECT_EQ(playgroundRowSize(section), size) << static_cast<int>(section);
}

TEST(PlaceholderProviderTest, NamesTheFirstEntityTypeAndConvertsEveryField) {
  // Four null dependencies are enough, because dataEntityType returns a constant and convert works
  // on its argument alone.
  tavrine::DummyProvider provider(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(provider.dataEntityType(), tavrine::DataEntityType::notAnEntity);
  // The two timestamps differ, 200 and 100, so that mixing up the creation and modified dates in
  // dummyViewModel is not hidden by equal values.
  const tavrine::DummyDbModel record{"version", platform::docdb::Timestamp(200, 0), platform::docdb::Timestamp(100, 0),
                                     "creator", "editor", true};
  std::vector<tavrine::DummyViewModel> converted;
  // The list is emitted during subscribe, so converted is filled by the next line.
  provider.convert({record}).subscribe([&](const std::vector<tavrine::DummyViewModel>& v) { converted = v; });
  // Has to stop the test on a mismatch, since converted[0] is read next.
  ASSERT_EQ(converted.size(), 1u);
  const auto& placeholder = converted[0];
  EXPECT_EQ(placeholder.id, "version");
  EXPECT_EQ(placeholder.createdBy, "creator");
  EXPECT_EQ(placeholder.modifiedBy, "editor");
  EXPECT_TRUE(placeholder.isDeleted);
  EXPECT_EQ(placeholder.toDbModel(), record);  // the dates come back unchanged
}
