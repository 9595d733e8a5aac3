#pragma once
// What every section enumeration of a list or form declares: its cases in display
// order, the section number of each case and the selectable sections. A section type
// S opts in by specialising ViewSectionTraits<S>; collection-view sections also give
// their layout.

#include <array>
#include <concepts>
#include <optional>

#include "platform/ui/SectionLayout.h"

namespace tavrine {

template <typename S>
struct ViewSectionTraits;  // allCases, sectionIndex, primarySelectableSection, secondarySelectableSection

template <typename S>
concept ViewSection = requires(S s) {
  { ViewSectionTraits<S>::allCases() };
  { ViewSectionTraits<S>::sectionIndex(s) } -> std::convertible_to<int>;
  { ViewSectionTraits<S>::primarySelectableSection } -> std::convertible_to<int>;
  { ViewSectionTraits<S>::secondarySelectableSection } -> std::convertible_to<int>;
};

template <typename S>
concept CollectionViewSection = ViewSection<S> && requires(S s) {
  { ViewSectionTraits<S>::layout(s) } -> std::convertible_to<platform::ui::SectionLayout>;
};

// The one section of lists and forms that have a single section.
enum class DummySection : int { aSection = 0 };

inline std::optional<DummySection> dummySectionFromRaw(int raw) {
  if (raw == 0) return DummySection::aSection;
  return std::nullopt;
}

template <>
struct ViewSectionTraits<DummySection> {
  static constexpr int primarySelectableSection = 0;
  static constexpr int secondarySelectableSection = -1;
  static constexpr std::array<DummySection, 1> allCases() { return {DummySection::aSection}; }
  static constexpr int sectionIndex(DummySection) { return 0; }
  // Full width, 25 points high, no insets or spacing.
  static platform::ui::SectionLayout layout(DummySection) { return platform::ui::SectionLayout::list(25); }
};

}  // namespace tavrine
