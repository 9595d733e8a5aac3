/*
 * Gives the size request of every playground row and the list of sections in enumeration order. A
 * section goes through one switch that returns the sizing kind with its numbers, and the title
 * rows share the default branch. Nothing is stored apart from the section array, which is built on
 * first use.
 */
#include "Tavrine/ui_kit/forms/PlaygroundSizes.h"

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"

namespace tavrine {

const std::array<PlaygroundSection, playgroundSectionCount>& allPlaygroundSections() {
  static const auto all = [] {
    std::array<PlaygroundSection, playgroundSectionCount> a{};
    // The cast needs enumerators that run from 0 without gaps: 8 titles, 8 cells and 7 separators
    // make 23.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<PlaygroundSection>(i);
    return a;
  }();
  return all;
}

PlaygroundRowSize playgroundRowSize(PlaygroundSection section) {
  using K = PlaygroundRowSize::Kind;
  using S = PlaygroundSection;
  switch (section) {
    case S::fixedHeightCell:
      return {K::contentWidthFixedHeight, scaledPoints(120), scaledPoints(50)};
    case S::fixedWidthCell:
      return {K::fixedWidthContentHeight, 150, 150};
    case S::fullWidthCell:
      return {K::fullWidthContentHeight, 0, 60};
    case S::fixedWidthFixedHeightCell:
      return {K::fixedWidthFixedHeight, 150, 125};
    case S::fractionalWidthFixedHeightCell:
      return {K::fractionalWidthFixedHeight, 0, 90, 0.5};
    case S::minimumWidthFixedHeightCell:
      return {K::minimumWidthFixedHeight, 320, 120};
    case S::centeredFixedHeightCell:
      return {K::centeredFixedSize, scaledPoints(320), scaledPoints(120)};
    case S::multiCenteredFixedHeightCell:
      // The 1 fills widthFraction so that the 2 reaches count: two items of 600 x 210.
      return {K::centeredFixedSize, 600, 210, 1, 2};
    case S::separator0Cell:
    case S::separator1Cell:
    case S::separator2Cell:
    case S::separator3Cell:
    case S::separator4Cell:
    case S::separator5Cell:
    case S::separator6Cell:
      return {K::fullWidthFixedHeight, 0, scaledPoints(1)};
    default:  // the title rows
      return {K::fullWidthFixedHeight, 0, scaledPoints(45)};
  }
}

}  // namespace tavrine
