/*
 * Maps form sections to list layouts, with heights passed through scaledPoints except for the
 * separator's fixed 15.
 */
#include "Tavrine/ui_kit/forms/FormSections.h"

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"

namespace tavrine {

platform::ui::SectionLayout rowLayout(CreateApiKeySection section) {
  using S = CreateApiKeySection;
  using platform::ui::SectionLayout;
  switch (section) {
    case S::separator1:
      return SectionLayout::list(15);
    case S::apiKeyPrefixDescription:
    // The second argument marks the height as an estimate, for rows whose text may need more room.
    case S::apiKeyUsageDescription:
      return SectionLayout::list(scaledPoints(50), true);
    case S::saveApiKey:
      return SectionLayout::list(scaledPoints(96));
    case S::deleteSection:
      return SectionLayout::list(scaledPoints(150), true);
    // These cases are listed instead of using a default, so a compiler's switch warning can point
    // out a new case that has no height chosen.
    case S::apiKeyName:
    case S::apiKeyPrefix:
    case S::selectScopeTitle:
    case S::selectApiScope:
      break;
  }
  return SectionLayout::list(scaledPoints(45));
}

platform::ui::SectionLayout rowLayout(NameEntitySection section) {
  auto layout = section == NameEntitySection::entityName ? platform::ui::SectionLayout::list(scaledPoints(45))
                                                         : platform::ui::SectionLayout::list(scaledPoints(50), true);
  layout.maxItemWidth = 360;
  // The two rows differ in the first inset alone: 15 for the name, 0 for the footer below it.
  layout.contentInsets = section == NameEntitySection::entityName ? platform::ui::EdgeInsets{15, 15, 0, 15}
                                                                  : platform::ui::EdgeInsets{0, 15, 0, 15};
  return layout;
}

}  // namespace tavrine
