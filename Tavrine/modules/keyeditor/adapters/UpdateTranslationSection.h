#pragma once
// The 31 sections of the update-key form, in display order; a section's
// number is its raw value.

#include <array>
#include <atomic>
#include <optional>

#include "Tavrine/ui_kit/UpdateKeyPage.h"
#include "Tavrine/ui_kit/ViewSection.h"

namespace tavrine {

enum class UpdateTranslationSection : int {
  translationKey = 0,
  baseTranslations,
  baseDocument,
  translationsTitle,
  addtnlTranslations,
  addtnlDocuments,
  separatorA,
  autoTranslate,
  descriptionTitle,
  description,
  platformTitle,
  platforms,
  tagsTitle,
  tags,
  featuresTitle,
  features,
  featuresResultFooter,
  milestoneTitle,
  milestone,
  pluralTitle,
  plural,
  characterLimitTitle,
  characterLimit,
  capitalizationTitle,
  capitalizationOptions,
  capitalizationExample,
  customAttributesTitle,
  customAttributesHeader,
  customAttributes,
  customAttributeAddAnother,
  deleteTranslationKey,
};

inline constexpr int updateTranslationSectionCount = 31;

inline std::optional<UpdateTranslationSection> updateTranslationSectionFromRaw(int raw) {
  if (raw < 0 || raw >= updateTranslationSectionCount) return std::nullopt;
  return static_cast<UpdateTranslationSection>(raw);
}

// The page the form's sections are laid out for, one for the whole process: the
// container and the adapter write it at every page switch, the layout reads it.
inline std::atomic<UpdateKeyPage>& updateTranslationSectionCurrentPage() {
  static std::atomic<UpdateKeyPage> page{UpdateKeyPage::basics};
  return page;
}

template <>
struct ViewSectionTraits<UpdateTranslationSection> {
  static constexpr int primarySelectableSection = -1;
  static constexpr int secondarySelectableSection = -1;
  static constexpr std::array<UpdateTranslationSection, updateTranslationSectionCount> allCases() {
    std::array<UpdateTranslationSection, updateTranslationSectionCount> all{};
    for (int i = 0; i < updateTranslationSectionCount; ++i) all[static_cast<std::size_t>(i)] = static_cast<UpdateTranslationSection>(i);
    return all;
  }
  static constexpr int sectionIndex(UpdateTranslationSection s) { return static_cast<int>(s); }
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::UpdateTranslationSection> {
  std::size_t operator()(tavrine::UpdateTranslationSection s) const { return static_cast<std::size_t>(s); }
};
