#include "Tavrine/ui_kit/forms/FormSections.h"

#include "Tavrine/shared/ui/AppColors.h"

namespace tavrine {

namespace {
int scaled(double points) { return static_cast<int>(macIdiomScale(points)); }
}  // namespace

platform::ui::SectionLayout rowLayout(CreateApiKeySection section) {
  using S = CreateApiKeySection;
  using platform::ui::SectionLayout;
  switch (section) {
    case S::separator1:
      return SectionLayout::list(15);
    case S::apiKeyPrefixDescription:
    case S::apiKeyUsageDescription:
      return SectionLayout::list(scaled(50), true);
    case S::saveApiKey:
      return SectionLayout::list(scaled(96));
    case S::deleteSection:
      return SectionLayout::list(scaled(150), true);
    case S::apiKeyName:
    case S::apiKeyPrefix:
    case S::selectScopeTitle:
    case S::selectApiScope:
      break;
  }
  return SectionLayout::list(scaled(45));
}

platform::ui::SectionLayout rowLayout(NameEntitySection section) {
  auto layout = section == NameEntitySection::entityName ? platform::ui::SectionLayout::list(scaled(45))
                                                         : platform::ui::SectionLayout::list(scaled(50), true);
  layout.maxItemWidth = 360;
  layout.contentInsets = section == NameEntitySection::entityName ? platform::ui::EdgeInsets{15, 15, 0, 15}
                                                                  : platform::ui::EdgeInsets{0, 15, 0, 15};
  return layout;
}

}  // namespace tavrine
